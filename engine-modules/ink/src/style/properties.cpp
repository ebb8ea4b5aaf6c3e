// The 21 style properties: names, value kinds, defaults, declaration slots and their text forms.
#include <cstddef>

#include "style.h"

namespace ink::style {

namespace {
constexpr uint32_t T = QE_STYLE_VALUE_TEXT, I = QE_STYLE_VALUE_INTEGER, N = QE_STYLE_VALUE_NUMBER,
                   C = QE_STYLE_VALUE_COLOR;
constexpr uint32_t len(const char* s) { return *s ? 1 + len(s + 1) : 0; }
#define ROW(name, kind) {name, len(name), kind}

const size_t kOffsets[kPropertyCount] = {
    offsetof(QeInkStyle, fontFamily),      offsetof(QeInkStyle, fontStyle),
    offsetof(QeInkStyle, fontVariant),     offsetof(QeInkStyle, fontWeight),
    offsetof(QeInkStyle, fontSize),        offsetof(QeInkStyle, fontLineHeight),
    offsetof(QeInkStyle, color),           offsetof(QeInkStyle, width),
    offsetof(QeInkStyle, smoothing),       offsetof(QeInkStyle, brush),
    offsetof(QeInkStyle, fillStyle),       offsetof(QeInkStyle, fillColor),
    offsetof(QeInkStyle, textDecorationStyle), offsetof(QeInkStyle, textDecorationColor),
    offsetof(QeInkStyle, textDecorationBackgroundColor), offsetof(QeInkStyle, textDecorationWidth),
    offsetof(QeInkStyle, backgroundColor), offsetof(QeInkStyle, beginArrowType),
    offsetof(QeInkStyle, beginArrowSize),  offsetof(QeInkStyle, endArrowType),
    offsetof(QeInkStyle, endArrowSize),
};
char emptyText[1] = "";
}  // namespace

const PropertyRow kProperties[kPropertyCount] = {
    ROW("font-family", T),
    ROW("font-style", T),
    ROW("font-variant", T),
    ROW("font-weight", I),
    ROW("font-size", N),
    ROW("line-height", N),
    ROW("color", C),
    ROW("-velinor-pen-width", N),
    ROW("-velinor-pen-smoothing", T),
    ROW("-velinor-pen-brush", T),
    ROW("-velinor-pen-fill-style", T),
    ROW("-velinor-pen-fill-color", C),
    ROW("-velinor-text-decoration-style", T),
    ROW("-velinor-text-decoration-color", C),
    ROW("-velinor-text-decoration-background-color", C),
    ROW("-velinor-text-decoration-pen-width", N),
    ROW("background-color", C),
    ROW("-velinor-begin-arrow-type", T),
    ROW("-velinor-begin-arrow-size", N),
    ROW("-velinor-end-arrow-type", T),
    ROW("-velinor-end-arrow-size", N),
};
#undef ROW

const char* const kDefaultTexts[kPropertyCount] = {
    "sans-serif", "normal", "normal",    "400",       "10",      "1.2",     "#000000FF",
    "1",          "none",   "default",   "none",      "#FFFFFF00", "none",  "#000000FF",
    "#FFFFFF00",  "1",      "#FFFFFF00", "default",   "0",       "default", "0",
};

const QeInkStyle kDefaultStyle = {
    "sans-serif", "normal", "normal", 400,  10.0f, 1.2f,        0x000000FFu, 1.0f,    "none",      "default", "none",
    0xFFFFFF00u,  "none",   0x000000FFu, 0xFFFFFF00u, 1.0f, 0xFFFFFF00u, "default", 0.0f, "default", 0.0f,
};

void setField(QeInkStyle* style, int index, const QeStyleDeclaration& slot) {
  unsigned char* field = reinterpret_cast<unsigned char*>(style) + kOffsets[index];
  switch (kProperties[index].kind) {
    case QE_STYLE_VALUE_TEXT: std::memcpy(field, &slot.text, sizeof(const char*)); break;
    case QE_STYLE_VALUE_INTEGER: std::memcpy(field, &slot.value.integer, 4); break;
    case QE_STYLE_VALUE_NUMBER: std::memcpy(field, &slot.value.number, 4); break;
    default: std::memcpy(field, &slot.value.color, 4); break;
  }
}

const char* textField(const QeInkStyle* style, int index) {
  const char* text;
  std::memcpy(&text, reinterpret_cast<const unsigned char*>(style) + kOffsets[index], sizeof text);
  return text;
}

void setTextField(QeInkStyle* style, int index, const char* text) {
  std::memcpy(reinterpret_cast<unsigned char*>(style) + kOffsets[index], &text, sizeof text);
}

float numberField(const QeInkStyle* style, int index) {
  float v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(style) + kOffsets[index], 4);
  return v;
}

int32_t findProperty(const char* name, uint32_t length) {
  if (!name || length == 0) return -1;
  for (int i = 0; i < kPropertyCount; ++i)
    if (kProperties[i].length == length && std::memcmp(kProperties[i].name, name, length) == 0) return i;
  return -1;
}

void freshSlot(QeStyleDeclaration* slot) {
  slot->text = nullptr;
  slot->length = 0;
  slot->kind = QE_STYLE_VALUE_TEXT;
  slot->value.bits = 0;
  slot->value.text = emptyText;
}

void freshBlock(QeStyleDeclaration* block) {
  for (int i = 0; i < kPropertyCount; ++i) freshSlot(&block[i]);
}

void freeBlock(Context* context, QeStyleDeclaration* block) {
  for (int i = 0; i < kPropertyCount; ++i) {
    release(context, block[i].text);
    freshSlot(&block[i]);
  }
}

bool storeDeclaration(Context* context, QeStyleDeclaration* slot, int property, const char* value, uint32_t length) {
  if (length == 0) return true;
  char* copy = services(context)->text->duplicate(context, value, static_cast<int32_t>(length));
  if (!copy) return false;
  release(context, slot->text);
  slot->text = copy;
  slot->length = length;
  slot->kind = QE_STYLE_VALUE_TEXT;
  slot->value.bits = 0;
  slot->value.text = copy;
  const QeTextServices* text = services(context)->text;
  const char* end = copy + length;
  // Conversions that fail leave text; their reports are not errors of the sheet.
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  switch (kProperties[property].kind) {
    case QE_STYLE_VALUE_INTEGER: {
      int64_t v = 0;
      if (text->parseInteger(context, copy, end, 0, 10, &v) == end && v >= INT32_MIN && v <= INT32_MAX) {
        slot->kind = QE_STYLE_VALUE_INTEGER;
        slot->value.bits = 0;
        slot->value.integer = static_cast<int32_t>(v);
      }
      break;
    }
    case QE_STYLE_VALUE_NUMBER: {
      double v = 0;
      if (text->parseNumber(context, copy, end, 0, &v) == end) {
        slot->kind = QE_STYLE_VALUE_NUMBER;
        slot->value.bits = 0;
        slot->value.number = static_cast<float>(v);
      }
      break;
    }
    case QE_STYLE_VALUE_COLOR: {
      uint32_t v = 0;
      if (text->parseColor(context, copy, end, 0, &v) == end) {
        slot->kind = QE_STYLE_VALUE_COLOR;
        slot->value.bits = 0;
        slot->value.color = v;
      }
      break;
    }
    default: break;
  }
  services(context)->memory->exchangeError(context, saved);
  return true;
}

bool copyDeclarations(Context* context, QeStyleDeclaration* to, const QeStyleDeclaration* from) {
  for (int i = 0; i < kPropertyCount; ++i) {
    if (!from[i].text) continue;
    char* copy = services(context)->text->duplicate(context, from[i].text, static_cast<int32_t>(from[i].length));
    if (!copy) return false;
    release(context, to[i].text);
    to[i] = from[i];
    to[i].text = copy;
    if (to[i].kind == QE_STYLE_VALUE_TEXT) to[i].value.text = copy;
  }
  return true;
}

bool anyDeclared(const QeStyleDeclaration* block) {
  for (int i = 0; i < kPropertyCount; ++i)
    if (block[i].text) return true;
  return false;
}

bool readPropertyList(Context* context, const char* text, IndexList* out) {
  out->count = 0;
  const char* name = text ? text : "";
  for (;;) {
    const char* comma = std::strchr(name, ',');
    const char* end;
    const char* next = nullptr;
    if (!comma) {
      end = name + std::strlen(name);
    } else {
      end = comma;
      while (end > name + 1 && end[-1] == ' ') --end;
      const char* after = comma + 1;
      while (*after == ' ') ++after;
      if (*after == '\0') {
        end = name + std::strlen(name);  // nothing after the comma: the rest is one (unknown) name
      } else {
        next = after;
      }
    }
    const int32_t index = findProperty(name, static_cast<uint32_t>(end - name));
    if (index < 0) {
      services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "Unknown style property");
      return false;
    }
    if (!growArray(context, out->items, out->capacity, out->count + 1)) return false;
    out->items[out->count++] = index;
    if (!next) return true;
    name = next;
  }
}

bool appendText(Context* context, QeStyleTextBuffer* buffer, const char* text, uint32_t length) {
  if (length == 0) return true;
  if (!growArray(context, buffer->data, buffer->capacity, buffer->length + length)) return false;
  std::memcpy(buffer->data + buffer->length, text, length);
  buffer->length += length;
  return true;
}

bool prependWord(Context* context, QeStyleTextBuffer* buffer, const char* word) {
  const uint32_t n = static_cast<uint32_t>(std::strlen(word));
  const uint32_t extra = n + (buffer->length ? 1 : 0);
  if (!growArray(context, buffer->data, buffer->capacity, buffer->length + extra)) return false;
  std::memmove(buffer->data + extra, buffer->data, buffer->length);
  std::memcpy(buffer->data, word, n);
  if (buffer->length) buffer->data[n] = ' ';
  buffer->length += extra;
  return true;
}

void formatField(Context* context, const QeInkStyle* style, int index, char* buffer, uint32_t size,
                 const char** text) {
  const unsigned char* field = reinterpret_cast<const unsigned char*>(style) + kOffsets[index];
  switch (kProperties[index].kind) {
    case QE_STYLE_VALUE_TEXT: *text = textField(style, index); return;
    case QE_STYLE_VALUE_INTEGER: {
      int32_t v;
      std::memcpy(&v, field, 4);
      services(context)->text->formatInteger(context, v, buffer);
      break;
    }
    case QE_STYLE_VALUE_NUMBER: {
      float v;
      std::memcpy(&v, field, 4);
      services(context)->text->formatReal(context, v, 1, buffer);
      break;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, field, 4);
      static const char kHex[] = "0123456789ABCDEF";
      buffer[0] = '#';
      for (int k = 0; k < 8; ++k) buffer[1 + k] = kHex[(v >> (28 - 4 * k)) & 0xF];
      buffer[9] = '\0';
      break;
    }
  }
  (void)size;
  *text = buffer;
}

}  // namespace ink::style
