/* Codecs (types derived from QE_CodecBase, 203): what their method table holds and what the media manager
 * hands them. Every concrete type derived from 203 is a media handler of every media manager: picked by
 * media type, else by file extension, else by the signature at the start of the file. The manager calls
 * the byte-stream slots (10, 15) when the codec fills them, else the text slots (8, 17). */
#ifndef QE_CODEC_H
#define QE_CODEC_H

#include <stddef.h>

#include "qe/fs.h"
#include "qe/module.h"
#include "qe/text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The description record, QeCodecDescription, is in qe/fs.h beside the codec base. */

/* What the codec reads: the whole file and its name (the path it came from). `stream` is an open file
 * (QE_FileStream) over the same bytes, positioned at their start. */
typedef struct QeCodecInput {
  const char* name;
  const unsigned char* bytes;
  uint32_t byteCount;
  uint32_t reserved;
  void* stream;
} QeCodecInput;

/* A text output: a print formatter (for the output services) and the encoding it writes. Encoding class
 * 1 means byte-transparent text that holds what the codecs print (UTF-8 and ISO-8859-1). */
typedef struct QeCodecTextOutput {
  void* formatter;
  const char* encodingName;
  int32_t encodingClass;
  int32_t reserved;
} QeCodecTextOutput;

/* Reads answer a new held object or null; `handled` is set once the codec has created its object.
 * Options are the content type's parameters (";"-separated, no blanks), never null; the log is the
 * caller's print formatter or null. Writes answer non-zero when the whole object was written. */
typedef void* (*QeCodecReadFn)(QeModuleContext* context, void* codec, const QeCodecInput* input,
                               const char* options, void* log, uint8_t* handled);
typedef int32_t (*QeCodecWriteBytesFn)(QeModuleContext* context, void* codec, void* object, void* stream,
                                       const char* options, void* log);
typedef int32_t (*QeCodecWriteTextFn)(QeModuleContext* context, void* codec, void* object,
                                      const QeCodecTextOutput* output, const char* options, void* log);

/* The method table of a codec type: 20 words. Empty slots are null. */
typedef struct QeCodecMethods {
  QeDestroyFn destroy;                                                          /* 0 */
  const QeTypeDescriptor* descriptor;                                           /* 1 */
  const QeCodecDescription* (*description)(QeModuleContext* context, void* codec); /* 2 */
  /* 1: the format keeps only part of the object (the media handler's partial representation). */
  int32_t (*flag)(QeModuleContext* context, void* codec);       /* 3 */
  int32_t (*targetType)(QeModuleContext* context, void* codec); /* 4: the type it reads and writes */
  const void* reserved5;
  /* The charset of its texts, held for the caller. */
  void* (*charset)(QeModuleContext* context, void* codec); /* 6 */
  const void* reserved7;
  QeCodecReadFn readText;   /* 8 */
  QeCodecReadFn readInput;  /* 9 */
  QeCodecReadFn readBytes;  /* 10 */
  const void* reserved11[4];
  QeCodecWriteBytesFn writeBytes; /* 15 */
  const void* reserved16;
  QeCodecWriteTextFn writeText; /* 17 */
  const void* reserved18[2];
} QeCodecMethods;

#define QE_CODEC_SLOT(field, slot) \
  QE_STATIC_ASSERT(offsetof(QeCodecMethods, field) == (slot) * sizeof(void*), #field " is codec slot " #slot)
QE_CODEC_SLOT(destroy, 0);
QE_CODEC_SLOT(descriptor, 1);
QE_CODEC_SLOT(description, 2);
QE_CODEC_SLOT(flag, 3);
QE_CODEC_SLOT(targetType, 4);
QE_CODEC_SLOT(charset, 6);
QE_CODEC_SLOT(readText, 8);
QE_CODEC_SLOT(readInput, 9);
QE_CODEC_SLOT(readBytes, 10);
QE_CODEC_SLOT(writeBytes, 15);
QE_CODEC_SLOT(writeText, 17);
QE_STATIC_ASSERT(sizeof(QeCodecMethods) == 20 * sizeof(void*), "a codec table is 20 words");
#undef QE_CODEC_SLOT

/* ---- Binary JSON (QE_BinaryJson, 3009): one JSON value over a stream holder (QE_StreamHolder, 16) -------
 * A tag byte, then little-endian fields: 0 null; 1 string (u32 length, UTF-8 bytes); 2 real (f64);
 * 3 boolean (u8); 4 object (u32 count; per member u32 name length, name, value); 5 array (u32 count,
 * values); 6 integer (i64). Nesting deeper than QE_JSON_MAX_DEPTH is refused. Created with no parameters. */
enum { QE_BinaryJson = 3009 };
enum QeBinaryJsonTag {
  QE_BJSON_NULL = 0,
  QE_BJSON_STRING = 1,
  QE_BJSON_REAL = 2,
  QE_BJSON_BOOLEAN = 3,
  QE_BJSON_OBJECT = 4,
  QE_BJSON_ARRAY = 5,
  QE_BJSON_INTEGER = 6
};
typedef struct QeBinaryJsonMethods {
  QeMethodTableHeader header;
  /* A new value object (QE_Json 3000), not held; null (reported) on bad or short input. */
  void* (*read)(QeModuleContext* context, void* self, void* holder); /* 2 */
  /* A value object, or null for a JSON null. */
  int32_t (*write)(QeModuleContext* context, void* self, void* holder, void* value); /* 3 */
} QeBinaryJsonMethods;
QE_STATIC_ASSERT(offsetof(QeBinaryJsonMethods, read) == 2 * sizeof(void*), "read is binary JSON slot 2");
QE_STATIC_ASSERT(offsetof(QeBinaryJsonMethods, write) == 3 * sizeof(void*), "write is binary JSON slot 3");

#ifdef __cplusplus
}
#endif

#endif
