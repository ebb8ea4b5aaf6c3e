/* Print formatters of the engine core: QE_PrintFormatter (205) and QE_StringPrintFormatter (206). */
#ifndef QE_IO_H
#define QE_IO_H

#include <stdarg.h>

#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum QeEolType { QE_EOL_UNIX = 0, QE_EOL_WINDOWS = 1, QE_EOL_MAC = 2 } QeEolType;

/* Destination of a PrintFormatter: takes the bytes (not terminated), answers how many it took. */
typedef uint32_t (*QeWriteFn)(const void* bytes, uint32_t byteCount, void* parameter);

/* Parameter block of QE_PrintFormatter writing through a function. */
typedef struct QePrintFormatterWriteParameters {
  QeWriteFn write;
  void* parameter;
  uintptr_t reserved;
  int32_t eolType;
} QePrintFormatterWriteParameters;

/* Parameter block of QE_StringPrintFormatter. */
typedef struct QeStringPrintFormatterParameters {
  uintptr_t reserved;
  int32_t eolType;
} QeStringPrintFormatterParameters;

/* QE_IPrintFormatter (215). The formats are printf's, plus "%!p" for the text of an engine object. */
typedef struct QeIPrintFormatter {
  int32_t (*print)(_qeReference* engine, _qeReference* formatter, const char* format, ...);
  int32_t (*printV)(_qeReference* engine, _qeReference* formatter, const char* format, va_list arguments);
  int32_t (*flush)(_qeReference* engine, _qeReference* formatter);
  int32_t (*successful)(_qeReference* engine, _qeReference* formatter);
} QeIPrintFormatter;

/* QE_IStringPrintFormatter (216). */
typedef struct QeIStringPrintFormatter {
  int32_t (*clear)(_qeReference* engine, _qeReference* formatter);
  const char* (*toString)(_qeReference* engine, _qeReference* formatter);
} QeIStringPrintFormatter;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QePrintFormatterWriteParameters) == 16, "write formatter block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStringPrintFormatterParameters) == 8, "string formatter block is 8 bytes on the device");
#endif

#ifdef __cplusplus
}
#endif

#endif
