#pragma once
// Adaptors forward each call by name to the service object's slot of the same name. A
// slot the service does not have answers the return type's default value.
#include <QGenericArgument>
#include <QMetaObject>
#include <QObject>

template <typename R, typename... Args>
R forwardCall(QObject *service, const char *member, const char *returnType, Args... arguments)
{
    R result{};
    QMetaObject::invokeMethod(service, member, Qt::DirectConnection, QGenericReturnArgument(returnType, &result),
                              arguments...);
    return result;
}

template <typename... Args>
void forwardVoid(QObject *service, const char *member, Args... arguments)
{
    QMetaObject::invokeMethod(service, member, Qt::DirectConnection, arguments...);
}
