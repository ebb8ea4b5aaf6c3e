#pragma once
// A remote device's media keys as a virtual input device made through uinput.
#include <QObject>
#include <QString>

struct QvrDevIo;

class UInputHandler : public QObject
{
    Q_OBJECT
public:
    // USB vendor identifier written into the virtual device's identity.
    static constexpr quint16 kVendorId = 0x1209;
    static constexpr quint16 kProductId = 0xcaca;
    static constexpr quint16 kVersion = 0xdada;

    UInputHandler(const QString &name, QObject *parent);
    ~UInputHandler() override;

    void send(quint8 key, bool pressed);
    void send(quint16 type, quint16 code, int value);

    // The device-file table and the path of uinput (tests hand a recording table).
    static void setDevIo(const QvrDevIo *io, const QString &path);
    // What the service uses unless a test chose otherwise: the kernel on the
    // device, elsewhere a journal file at "/dev/uinput" under the device root.
    static const QvrDevIo *defaultDevIo();

    // "%0 (AVRCP)" with the first 71 characters of name, cut to 79 UTF-8 bytes at a
    // character boundary.
    static QByteArray deviceName(const QString &name);

private:
    const QvrDevIo *m_io;
    int m_fd = -1;
};
