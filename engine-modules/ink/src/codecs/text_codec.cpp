// The plain-text ink codec (QE_TextInkCodec, 3165): a stroke count, then per stroke its sample count and one
// "X Y" line per sample. Only coordinates survive; time, pressure, glyphs, primitives and tags do not.
#include <cstdarg>
#include <cstring>

#include "codecs.h"
#include "ink_object.h"
#include "ink_store.h"
#include "qe/codec.h"
#include "range_index.h"
#include "records.h"

namespace ink {
namespace {

constexpr int64_t kFirstStrokeTime = 901929600000000;  // 1998-08-01 00:00:00 UTC: the text carries no time
constexpr uint32_t kRun = 20;
constexpr int32_t kChangeLogPriority = 110;

const QeCodecDescription kDescription = {"Velinor Example Digital Ink Format", "application/vnd.velinor.ink", ".ink",
                                         nullptr};

int32_t construct(Context* context, void* object) { return constructBase(context, object, QE_UserObjectBase) ? 1 : 0; }
void destroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
const QeCodecDescription* describe(Context*, void*) { return &kDescription; }
int32_t partial(Context*, void*) { return 1; }
int32_t targetType(Context*, void*) { return QE_Ink; }
void* charset(Context* context, void*) { return services(context)->charsets->getCharset(context, QE_CHARSET_UTF_8); }

struct Reader {
  Context* context;
  const char* name;
  void* log;
  QeLineReader lines;
  int32_t lineNumber = 0;  // of the line last asked for, found or not
  QeTextView line{};

  bool next() {
    ++lineNumber;
    return services(context)->text->readLine(context, &lines, &line) == 1;
  }
  const char* begin() const { return line.text; }
  const char* end() const { return line.text + line.byteCount; }
  bool blankFrom(const char* at) const { return services(context)->text->skipWhiteSpace(context, at, end()) == end(); }

  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (log) {
      const QeOutputServices* output = services(context)->output;
      output->print(context, log, "%s:%d: ", name ? name : "", lineNumber);
      va_list arguments;
      va_start(arguments, format);
      output->printV(context, log, format, arguments);
      va_end(arguments);
      output->print(context, log, "\n");
    }
    report(context, QE_IO_FAILURE);
    return false;
  }

  // A count that fits 32 bits, from the start of the line; null when there is none.
  const char* count(int32_t* out) {
    int64_t value = 0;
    const char* after =
        services(context)->text->parseInteger(context, begin(), end(), 1, 10, &value);
    if (!after || value > INT32_MAX || value < INT32_MIN) return nullptr;
    *out = static_cast<int32_t>(value);
    return after;
  }
  const char* number(const char* from, double* out) {
    return services(context)->text->parseNumber(context, from, end(), 1, out);
  }
};

// Fills the ink; false once a message is out (or an engine service failed).
bool readStrokes(Reader& r, Ink* ink) {
  Context* context = r.context;
  if (!r.next()) return r.fail("error: missing stroke count");
  int32_t strokeCount = 0;
  const char* after = r.count(&strokeCount);
  if (!after) return r.fail("error: invalid stroke count");
  if (!r.blankFrom(after)) return r.fail("error: trailing characters");

  // Held while the builder is made: the builder keeps its own hold.
  auto* format = static_cast<StrokeFormat*>(hold(context, makeXYFormat(context, nullptr)));
  if (!format) return false;
  void* builder = hold(context, services(context)->types->createObjectWithArgument(context, QE_InkStrokeBuilder, format));
  drop(context, format);
  if (!builder) return false;
  static_cast<StrokeBuilder*>(builder)->startTimestamp = kFirstStrokeTime;
  const StrokeBuilderMethods* build = methodsOf<StrokeBuilderMethods>(builder);
  bool ok = true;
  for (int32_t s = 0; ok && s < strokeCount; ++s) {
    int32_t sampleCount = 0;
    if (!r.next()) {
      ok = r.fail("error: missing sample count (stroke #%d)", s);
      break;
    }
    if (!(after = r.count(&sampleCount))) {
      ok = r.fail("syntax error: invalid sample count (stroke #%d)", s);
      break;
    }
    if (!r.blankFrom(after)) {
      ok = r.fail("syntax error: trailing characters");
      break;
    }
    for (int32_t k = 0; ok && k < sampleCount; ++k) {
      double x = 0, y = 0;
      const char* atY;
      if (!r.next())
        ok = r.fail("error: missing sample #%d (stroke #%d)", k, s);
      else if (!(atY = r.number(r.begin(), &x)))
        ok = r.fail("error: invalid X value (stroke #%d, sample #%d)\n", s, k);
      else if (!(after = r.number(atY, &y)))
        ok = r.fail("error: invalid Y value (stroke #%d, sample #%d)\n", s, k);
      else if (!r.blankFrom(after))
        ok = r.fail("error: trailing characters");
      else
        ok = build->addSample(context, builder, "FF", static_cast<double>(static_cast<float>(x)),
                              static_cast<double>(static_cast<float>(y))) != 0;
    }
    if (!ok) break;
    // The ink keeps no stroke without samples (the builder refuses one): such a stroke reads as nothing.
    if (sampleCount <= 0) continue;
    void* item = hold(context, build->createStroke(context, builder, 0, nullptr));
    build->clear(context, builder);
    ok = item && Ink_addStrokeImpl(context, ink, item, nullptr, 0, nullptr) != 0;
    drop(context, item);
  }
  drop(context, builder);
  if (!ok) return false;
  while (r.next())
    if (!r.blankFrom(r.begin())) return r.fail("error: trailing line(s)");
  return true;
}

void* readText(Context* context, void*, const QeCodecInput* input, const char*, void* log, uint8_t* handled) {
  if (!input) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  const QeInkModuleParameters block{nullptr, 0};
  Ink* ink = static_cast<Ink*>(
      hold(context, services(context)->types->createObjectWithParams(context, QE_Ink, &block, sizeof block)));
  if (!ink) return nullptr;
  if (handled) *handled = 1;
  Reader r{context, input->name, log, {}};
  bool ok = services(context)->text->openLineReader(context, &r.lines, reinterpret_cast<const char*>(input->bytes),
                                                   static_cast<int32_t>(input->byteCount)) != 0;
  // The number parsers leave their own reports; the codec's failure is IO_FAILURE.
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  ok = ok && readStrokes(r, ink);
  if (ok) services(context)->memory->exchangeError(context, saved);
  if (ok) {
    // Attached once every stroke is in, so loading leaves no change entries.
    void* changeLog = hold(context, services(context)->types->createObject(context, QE_InkChangeLog));
    ok = changeLog && Ink_addListenerImpl(context, ink, changeLog, kChangeLogPriority, 1) != 0;
    drop(context, changeLog);
  }
  if (!ok) {
    if (!errorCode(context)) report(context, QE_IO_FAILURE);
    drop(context, ink);
    return nullptr;
  }
  return ink;
}

bool isStrokeItem(Context* context, const void* item) {
  // Plain strokes are primitive items of their own type; points derive from them too.
  return !isA(context, item, QE_Glyph) && !isA(context, item, QE_PointPrimitive) &&
         !isA(context, item, QE_ArcPrimitive) && !isA(context, item, QE_LinePrimitive);
}

int32_t writeText(Context* context, void*, void* object, const QeCodecTextOutput* output, const char*, void* log) {
  const QeOutputServices* out = services(context)->output;
  auto warn = [&](const char* format, const char* text) {
    if (log) out->print(context, log, format, text);
  };
  if (!output || !isA(context, object, QE_Ink)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (output->encodingClass != 1) {
    warn("error: Ink does not support %s encoding\n", output->encodingName ? output->encodingName : "");
    return 0;
  }
  Ink* ink = static_cast<Ink*>(object);
  for (uint32_t k = 0; k < ink->itemCount; ++k)
    if (ink->items[k].item && !isStrokeItem(context, ink->items[k].item)) {
      warn("%s", "error: Ink does not support Glyphs and Primitives serialization\n");
      return 0;
    }
  uint32_t strokeCount = 0;
  for (uint32_t k = 0; k < ink->itemCount; ++k) strokeCount += ink->items[k].item ? 1 : 0;
  void* formatter = output->formatter;
  out->print(context, formatter, "%u\n", strokeCount);
  for (uint32_t k = 0; k < ink->itemCount; ++k) {
    const void* item = ink->items[k].item;
    if (!item) continue;
    const StrokeImpl& stroke = itemMethods(item)->stroke;
    const uint32_t count = stroke.getSampleCount(context, item);
    out->print(context, formatter, "%u\n", count);
    QeInkPoint run[kRun];
    for (uint32_t first = 0; first < count; first += kRun) {
      const uint32_t n = count - first < kRun ? count - first : kRun;
      if (!stroke.getPoints(context, item, first, n, run)) return 0;
      for (uint32_t i = 0; i < n; ++i)
        out->print(context, formatter, "%g %g\n", static_cast<double>(run[i].x), static_cast<double>(run[i].y));
    }
  }
  const TagQuery any{-1, nullptr, nullptr, 0, kCategoryAny};
  if (Ink_tagLookupCountImpl(context, ink, &any) > 0) warn("%s", "warning: Ink does not support tags\n");
  out->flush(context, formatter);
  return out->status(context, formatter);
}

const QeCodecMethods kMethods = {
    destroy, nullptr, describe, partial, targetType, nullptr, charset, nullptr, readText, nullptr, nullptr,
    {},      nullptr, nullptr,  writeText, {}};

uint32_t instanceSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};

}  // namespace

const QeClassRecord kTextInkCodecClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace ink
