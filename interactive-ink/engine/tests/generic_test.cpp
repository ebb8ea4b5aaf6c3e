#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "counted_tables.h"
#include "generic_engine.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/charset.h"
#include "velinor/engine/generic_interfaces.h"
#include "velinor/engine/input.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/trampolines.h"
#include "velinor/io/print_formatter.h"
#include "velinor/json/json.h"

namespace {

using namespace velinor::engine;
using counted_tables::counts;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Any binding object as an engine object of its own.
EngineObject asObject(const ManagedObject& object) {
  return EngineObject(adopt_reference, acquire_reference(object.reference()));
}

EngineObject newWorker() {
  return EngineObject(adopt_reference, create_object("Worker", worker::kWorkerType));
}

// ---- engine objects

TEST(EngineObject, ReadsCountsAndTheUserObjectLimit) {
  auto context = generic_engine::context();
  EngineObject object = newWorker();
  EXPECT_EQ(object.getUserReferenceCount(), 1);
  {
    EngineObject copy = object;
    EXPECT_EQ(object.getUserReferenceCount(), 2);
  }
  EXPECT_EQ(object.getAttachReferenceCount(), 0);
  EXPECT_GT(object.getMemoryUsage(), 0);

  const unsigned int live = EngineObject::getUserObjCount();
  EXPECT_GE(live, 1u);
  EngineObject::setUserObjLimit(live);
  EXPECT_EQ(EngineObject::getUserObjLimit(), live);
  EXPECT_THROW(newWorker(), EngineError);  // no room left
  EngineObject::setUserObjLimit(0);
  EXPECT_NO_THROW(newWorker());
}

TEST(EngineObject, RefusedReadThrowsTheCodeAlone) {
  auto context = generic_engine::context();
  EngineObject object = newWorker();
  EngineObject stale = object;
  ASSERT_TRUE(qeReleaseObject(Context::raw_engine(), stale.reference()));
  try {
    stale.getUserReferenceCount();
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_NO_SUCH_REFERENCE);
    EXPECT_STREQ(error.what(), "NO_SUCH_REFERENCE");
  }
}

// ---- iterators

TEST(Iterator, WalksThroughTheGenericInterface) {
  auto context = generic_engine::context();
  const auto object = velinor::json::Json::parse(R"({"a": 1, "b": 2})");
  const IIterator first(object.getObjectEntries());
  const IIterator second(object.getObjectEntries());
  EXPECT_FALSE(first.isAtEnd_().get());
  EXPECT_TRUE(first.equals_(second).get());
  ASSERT_TRUE(first.next_().valid);
  EXPECT_FALSE(first.equals_(second).get());
  ASSERT_TRUE(first.next_().valid);
  EXPECT_TRUE(first.isAtEnd_().get());

  // An object that is no iterator.
  const IIterator notOne(newWorker());
  const auto failed = notOne.isAtEnd_();
  EXPECT_FALSE(failed.valid);
  EXPECT_EQ(failed.engineError.code, QE_NO_SUCH_INTERFACE);
  EXPECT_TRUE(startsWith(failed.engineError.what(), "NO_SUCH_INTERFACE: isAtEnd_: ")) << failed.engineError.what();
}

// ---- trampolines

TEST(Trampolines, PassTheUserPointerAndStopExceptions) {
  int seen = 0;
  ProgressData progress{&seen, [](unsigned int done, unsigned int total, void* user) {
                          *static_cast<int*>(user) = static_cast<int>(done * 10 + total);
                          return true;
                        }};
  EXPECT_TRUE(NotifyProgressFuncStub(2, 3, &progress));
  EXPECT_EQ(seen, 23);
  ProgressData throwing{nullptr, [](unsigned int, unsigned int, void*) -> bool { throw std::runtime_error("no"); }};
  EXPECT_FALSE(NotifyProgressFuncStub(1, 1, &throwing));

  char buffer[4] = {};
  FuncStubData<ReadFunction> read{buffer, [](void* target, unsigned int size, void* user) {
                                    std::memcpy(target, "ab", 2);
                                    return user == target ? static_cast<int>(size) - 2 : -7;
                                  }};
  EXPECT_EQ(ReadFuncStub(buffer, 4, &read), 2);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  FuncStubData<ReadFunction> throwingRead{nullptr, [](void*, unsigned int, void*) -> int { throw 1; }};
  EXPECT_EQ(ReadFuncStub(buffer, 4, &throwingRead), -1);

  FuncStubData<velinor::io::WriteFunction> throwingWrite{
      nullptr, [](const void*, unsigned int, void*) -> unsigned int { throw std::bad_alloc(); }};
  EXPECT_EQ(static_cast<int>(WriteFuncStub("abc", 3, &throwingWrite)), -1);
}

TEST(InputUnitType, Names) {
  const struct {
    int32_t value;
    const char* name;
  } cases[] = {
      {0x02000000, "InputUnitType::CHAR"},
      {0x02000001, "InputUnitType::WORD"},
      {0x02000002, "InputUnitType::SINGLE_LINE_TEXT"},
      {0x02000003, "InputUnitType::MULTI_LINE_TEXT"},
      {0x02000004, "Failure is not an option, yet here we are."},
      {-1, "Failure is not an option, yet here we are."},
      {0, "Failure is not an option, yet here we are."},
  };
  for (const auto& c : cases) EXPECT_STREQ(to_string(static_cast<InputUnitType>(c.value)), c.name) << c.value;
}

// ---- charsets

TEST(Charset, CreatedByNameWithAOneWordBlock) {
  auto context = generic_engine::context();
  const Charset utf16("UTF-16LE");
  EXPECT_EQ(counts().lastCreateExTypeId.load(), QE_Charset);
  EXPECT_EQ(counts().lastCreateExSize.load(), 4);
  std::string output;
  ASSERT_TRUE(utf16.convert_(std::string("A\0\xE9\0", 4), output).valid);
  EXPECT_EQ(output, "A\xC3\xA9");

  try {
    Charset unknown("NO-SUCH-CHARSET");
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_TRUE(startsWith(error.what(), "INVALID_ARGUMENT: Charset: ")) << error.what();
  }
}

TEST(Charset, ConvertOffersTheOutputThenGrowsIt) {
  auto context = generic_engine::context();
  const Charset latin1("ISO-8859-1");
  const struct {
    std::string input;
    std::string output;  // as given
    std::string expected;
    int calls;
  } cases[] = {
      {"", "", "", 1},
      {"caf\xE9", std::string(20, 'x'), "caf\xC3\xA9", 1},
      {"caf\xE9", "", "caf\xC3\xA9", 2},
      {"caf\xE9", "xyz", "caf\xC3\xA9", 2},
      {"caf\xE9", "12345", "caf\xC3\xA9", 1},
  };
  for (const auto& c : cases) {
    std::string output = c.output;
    const int before = counts().convert.load();
    ASSERT_TRUE(latin1.convert_(c.input, output).valid) << c.input;
    EXPECT_EQ(output, c.expected);
    EXPECT_EQ(counts().convert.load() - before, c.calls) << c.input << " into " << c.output.size() << " bytes";
  }
}

TEST(Charset, DefaultCharacterAndItsFailures) {
  auto context = generic_engine::context();
  const Charset charset("UTF-8");
  EXPECT_EQ(charset.getDefaultCharacter_().get(), '?');
  ASSERT_TRUE(charset.setDefaultCharacter_('#').valid);
  EXPECT_EQ(charset.getDefaultCharacter_().get(), '#');
  const auto refused = charset.setDefaultCharacter_(-5);
  EXPECT_EQ(refused.engineError.code, QE_INVALID_ARGUMENT);
  EXPECT_TRUE(startsWith(refused.engineError.what(), "INVALID_ARGUMENT: setDefaultCharacter_: "));

  // The engine answers -1 for a charset it no longer knows: a failure, not a character.
  Charset stale = charset;
  ASSERT_TRUE(qeReleaseObject(Context::raw_engine(), stale.reference()));
  const auto failed = stale.getDefaultCharacter_();
  EXPECT_FALSE(failed.valid);
  EXPECT_EQ(failed.value, 0);
  EXPECT_TRUE(startsWith(failed.engineError.what(), "NO_SUCH_REFERENCE: getDefaultCharacter_: "));
}

TEST(ICharsetPriv, GraphemeBoundariesByCountingThenFilling) {
  auto context = generic_engine::context();
  const ICharsetPriv charset(Charset("UTF-8"));
  // e + combining acute, a thumbs-up with a skin-tone modifier, then "x".
  const std::string text = "e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "x";
  const int count = charset.getGraphemeClusterBoundaries_(text, nullptr, 0).get();
  ASSERT_EQ(count, 3);
  std::vector<unsigned int> ends(static_cast<size_t>(count));
  EXPECT_EQ(charset.getGraphemeClusterBoundaries_(text, ends.data(), count).get(), 3);
  EXPECT_EQ(ends, (std::vector<unsigned int>{3, 11, 12}));
}

TEST(ICharsetPriv, CaseMappingInPlaceWithANullCharset) {
  auto context = generic_engine::context();
  const ICharsetPriv search;  // the kit's text search: no charset of its own
  std::string text = "\xC3\x84PFEL UND \xC3\x96L";
  const int before = counts().toLowercase.load();
  search.toLowercase("", text, text);
  EXPECT_EQ(text, "\xC3\xA4pfel und \xC3\xB6l");
  EXPECT_EQ(counts().toLowercase.load() - before, 1);

  // A longer result (German sharp s upper-cases to "SS") takes a second call, in place too.
  std::string street = "stra\xC3\x9F" "e";
  ASSERT_TRUE(search.toUppercase_("", street, street).valid);
  EXPECT_EQ(street, "STRASSE");

  std::string unchanged = "ok";
  const auto failed = ICharsetPriv(newWorker()).toLowercase_("", "ABC", unchanged);
  EXPECT_FALSE(failed.valid);
  EXPECT_TRUE(startsWith(failed.engineError.what(), "INVALID_OBJECT: toLowercase_: ")) << failed.engineError.what();
  EXPECT_EQ(unchanged, "ok");
}

// ---- attach targets, compilables, runnables, consumers

TEST(IAttachTarget, AttachesCountsAndDetaches) {
  auto context = generic_engine::context();
  const IAttachTarget target(newWorker());
  const InputCharacter character;
  ASSERT_TRUE(target.attach_(character).valid);
  EXPECT_EQ(asObject(character).getAttachReferenceCount(), 1);
  EXPECT_EQ(target.getAttachedCount_().get(), 1);
  const auto attached = target.getAttachedAt_(0);
  ASSERT_TRUE(attached.valid);
  EXPECT_TRUE(attached.value == character);
  EXPECT_FALSE(target.attach_(character).valid);

  // The module answers null for a bad index without a report: still a failure.
  const auto none = target.getAttachedAt_(5);
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.engineError.code, 0);

  ASSERT_TRUE(target.detach_(character).valid);
  EXPECT_EQ(target.getAttachedCount_().get(), 0);
  const auto notAttached = target.detach_(character);
  EXPECT_TRUE(startsWith(notAttached.engineError.what(), "INVALID_ARGUMENT: detach_: not attached"));
}

struct ProgressLog {
  std::vector<std::pair<unsigned int, unsigned int>> steps;
  unsigned int stopAt = 0;  // 0: never
  bool throwAt = false;
};

bool logProgress(unsigned int done, unsigned int total, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->steps.emplace_back(done, total);
  if (log->stopAt == done) {
    if (log->throwAt) throw std::runtime_error("caller failed");
    return false;
  }
  return true;
}

TEST(ICompilable, ReportsProgressAndStopsWhenAsked) {
  auto context = generic_engine::context();
  const ICompilable compilable(newWorker());
  EXPECT_FALSE(compilable.isCompiled_().get());

  ProgressLog log;
  ASSERT_TRUE(compilable.compile_(logProgress, &log).valid);
  EXPECT_EQ(log.steps, (std::vector<std::pair<unsigned int, unsigned int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_TRUE(compilable.isCompiled_().get());

  // A null function: the work goes on without reports.
  ASSERT_TRUE(compilable.decompile_(nullptr, &log).valid);
  EXPECT_FALSE(compilable.isCompiled_().get());

  for (const bool throws : {false, true}) {
    ProgressLog stopping{{}, 2, throws};
    const auto stopped = compilable.compile_(logProgress, &stopping);
    EXPECT_FALSE(stopped.valid);
    EXPECT_EQ(stopped.engineError.code, QE_CANCELED);
    EXPECT_TRUE(startsWith(stopped.engineError.what(), "CANCELED: compile_: ")) << stopped.engineError.what();
    EXPECT_EQ(stopping.steps.size(), 2u);
  }
  EXPECT_FALSE(compilable.isCompiled_().get());

  const auto notOne = ICompilable(InputString()).isCompiled_();
  EXPECT_EQ(notOne.engineError.code, QE_NO_SUCH_INTERFACE);
}

TEST(IRunnable, RunsOverTheConsumedInput) {
  auto context = generic_engine::context();
  const EngineObject worker = newWorker();
  const IInputConsumer consumer(worker);
  const IRunnable runnable(worker);

  const auto none = consumer.getSource_();
  ASSERT_TRUE(none.valid);
  EXPECT_TRUE(none.value.isNull());
  EXPECT_EQ(runnable.run_(nullptr, nullptr).engineError.code, QE_NOT_COMPILED);
  ASSERT_TRUE(ICompilable(worker).compile_(nullptr, nullptr).valid);
  EXPECT_EQ(runnable.run_(nullptr, nullptr).engineError.code, QE_MISSING_SOURCE);

  const FloatStructuredInput input;
  ASSERT_TRUE(input.addString_("hello").valid);
  ASSERT_TRUE(input.addString_("world").valid);
  ASSERT_TRUE(consumer.setSource_(input).valid);
  EXPECT_TRUE(consumer.getSource_().get() == input);
  EXPECT_FALSE(consumer.setSource_(Charset("UTF-8")).valid);

  ProgressLog log;
  ASSERT_TRUE(runnable.run_(logProgress, &log).valid);
  EXPECT_EQ(log.steps, (std::vector<std::pair<unsigned int, unsigned int>>{{1, 2}, {2, 2}}));
  ProgressLog stopping{{}, 1, true};
  EXPECT_EQ(runnable.run_(logProgress, &stopping).engineError.code, QE_CANCELED);

  ASSERT_TRUE(consumer.clear_(true).valid);
  EXPECT_TRUE(consumer.getSource_().get().isNull());
}

// ---- inputs

TEST(FloatStructuredInput, TakesUnitsStringsStrokesAndCharacters) {
  auto context = generic_engine::context();
  const FloatStructuredInput input;
  ASSERT_TRUE(input.setCoordinateResolution_(10.0f).valid);
  ASSERT_TRUE(input.setGuideBox_(0, 0, 100, 20).valid);
  ASSERT_TRUE(input.setGuideLines_3_(2, 6, 12, 16).valid);
  ASSERT_TRUE(input.setMultipleGuideLines_1_(3, 12, 20).valid);
  ASSERT_TRUE(input.startInputUnit_(InputUnitType::SINGLE_LINE_TEXT).valid);
  ASSERT_TRUE(input.startInputUnit_(InputUnitType::WORD).valid);

  // x and y interleaved: a stride of two floats.
  const float points[] = {1, 10, 2, 11, 3, 12};
  ASSERT_TRUE(input.addStroke_(points, 2 * sizeof(float), points + 1, 2 * sizeof(float), 3).valid);
  ASSERT_TRUE(input.addStroke2_(points, 0, points, 0, 6, 7).valid);

  const InputCharacter character;
  ASSERT_TRUE(character.addAlternate_("a", 1.0f).valid);
  ASSERT_TRUE(input.addCharacter_(character, 1, 2, 3, 4).valid);
  ASSERT_TRUE(IFloatStructuredInputPriv(input).addCharacter2_(character, 1, 2, 3, 4, 5, 6).valid);
  const InputString word;
  ASSERT_TRUE(word.addAlternate_("and", 0.5f).valid);
  ASSERT_TRUE(input.addString2_(word).valid);
  EXPECT_EQ(asObject(character).getAttachReferenceCount(), 2);

  ASSERT_TRUE(input.endInputUnit_(InputUnitType::WORD).valid);
  const auto unmatched = input.endInputUnit_(InputUnitType::WORD);
  EXPECT_EQ(unmatched.engineError.code, QE_UNMATCHED_INPUT_UNIT);
  EXPECT_TRUE(startsWith(unmatched.engineError.what(), "UNMATCHED_INPUT_UNIT: endInputUnit_: "));
  ASSERT_TRUE(input.endInputUnit_(InputUnitType::SINGLE_LINE_TEXT).valid);

  ASSERT_TRUE(IInput(input).clear_(false).valid);
  EXPECT_EQ(asObject(character).getAttachReferenceCount(), 0);
}

TEST(FloatStructuredInput, RefusesWhatItCannotHold) {
  auto context = generic_engine::context();
  const FloatStructuredInput input;
  const float x[] = {1, 2};
  const struct {
    const char* what;
    Expected<void> result;
    int32_t code;
  } cases[] = {
      {"unit of no type", input.startInputUnit_(static_cast<InputUnitType>(7)), QE_INVALID_ARGUMENT},
      {"zero resolution", input.setCoordinateResolution_(0), QE_INVALID_ARGUMENT},
      {"empty guide box", input.setGuideBox_(0, 0, 0, 10), QE_INVALID_ARGUMENT},
      {"repeated lines without a gap", input.setMultipleGuideLines_2_(2, 1, 2, 0), QE_INVALID_ARGUMENT},
      {"stroke without points", input.addStroke_(x, 0, x, 0, 0), QE_INVALID_ARGUMENT},
      {"stroke without y", input.addStroke_(x, 0, nullptr, 0, 2), QE_INVALID_ARGUMENT},
      {"stride below a float", input.addStroke_(x, 2, x, 0, 2), QE_INVALID_ARGUMENT},
      {"character that is no character", input.addCharacter_(InputCharacter(adopt_reference, nullptr), 0, 0, 1, 1),
       QE_NO_SUCH_REFERENCE},
      {"end with nothing open", input.endInputUnit_(InputUnitType::CHAR), QE_UNMATCHED_INPUT_UNIT},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result.valid) << c.what;
    EXPECT_EQ(c.result.engineError.code, c.code) << c.what << ": " << c.result.engineError.what();
  }
  // A word cannot hold a line.
  ASSERT_TRUE(input.startInputUnit_(InputUnitType::WORD).valid);
  EXPECT_EQ(input.startInputUnit_(InputUnitType::SINGLE_LINE_TEXT).engineError.code, QE_UNMATCHED_INPUT_UNIT);
}

TEST(StructuredInput, ViewsOfOneInputShareIt) {
  auto context = generic_engine::context();
  const FloatStructuredInput input;
  const IStructuredInput structured(input);
  ASSERT_TRUE(structured.startInputUnit_(InputUnitType::CHAR).valid);
  ASSERT_TRUE(structured.addString_("x").valid);
  // The unit opened through one view closes through the other.
  ASSERT_TRUE(input.endInputUnit_(InputUnitType::CHAR).valid);
  ASSERT_TRUE(IFloatStructuredInput(input).clear_(true).valid);

  const auto wrong = IStructuredInput(InputString()).addString_("x");
  EXPECT_EQ(wrong.engineError.code, QE_INVALID_OBJECT);
  EXPECT_TRUE(startsWith(wrong.engineError.what(), "INVALID_OBJECT: addString_: "));
}

TEST(InputCharacter, AlternatesWithScores) {
  auto context = generic_engine::context();
  const InputCharacter character;
  ASSERT_TRUE(character.addAlternate_("a", 0.25f).valid);
  ASSERT_TRUE(IInputCharacterPriv(character).addAlternate2_("a", 0.75f).valid);
  ASSERT_TRUE(character.clear_().valid);
  const struct {
    const char* label;
    float score;
  } refused[] = {{"", 0.5f}, {"b", -0.1f}, {"b", 1.5f}, {"b", std::numeric_limits<float>::quiet_NaN()}};
  for (const auto& c : refused) {
    const auto failed = character.addAlternate_(c.label, c.score);
    EXPECT_EQ(failed.engineError.code, QE_INVALID_ARGUMENT) << c.label << " " << c.score;
    EXPECT_TRUE(startsWith(failed.engineError.what(), "INVALID_ARGUMENT: addAlternate_: "));
  }
  const InputString string;
  ASSERT_TRUE(string.addAlternate_("hello", 1.0f).valid);
  ASSERT_TRUE(string.clear_().valid);
}

}  // namespace
