#pragma once
// The e-book SDK's document services, each run in a process of its own by bookhost.
// The SDK is not on this machine: these objects only stand on the bus under their names,
// each with an introspectable adaptor, and do no document work.
#include <QDBusAbstractAdaptor>
#include <QObject>

class ParserService : public QObject
{
    Q_OBJECT
public:
    explicit ParserService(QObject *parent = nullptr);
};

class ParserAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.adobe.Parser")
    // False: no e-book SDK stands behind this service.
    Q_PROPERTY(bool documentSupport READ documentSupport)
public:
    explicit ParserAdaptor(ParserService *service);
    bool documentSupport() const { return false; }
};

class ReaderService : public QObject
{
    Q_OBJECT
public:
    explicit ReaderService(QObject *parent = nullptr);
};

class ReaderAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.adobe.Reader")
    // False: no e-book SDK stands behind this service.
    Q_PROPERTY(bool documentSupport READ documentSupport)
public:
    explicit ReaderAdaptor(ReaderService *service);
    bool documentSupport() const { return false; }
};

class SearchService : public QObject
{
    Q_OBJECT
public:
    explicit SearchService(QObject *parent = nullptr);
};

class SearchAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.adobe.Search")
    // False: no e-book SDK stands behind this service.
    Q_PROPERTY(bool documentSupport READ documentSupport)
public:
    explicit SearchAdaptor(SearchService *service);
    bool documentSupport() const { return false; }
};

class ThumbnailerService : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailerService(QObject *parent = nullptr);
};

class ThumbnailerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.adobe.Thumbnailer")
    // False: no e-book SDK stands behind this service.
    Q_PROPERTY(bool documentSupport READ documentSupport)
public:
    explicit ThumbnailerAdaptor(ThumbnailerService *service);
    bool documentSupport() const { return false; }
};
