// Operations of a "mathField" element on the page DOM: type, id, result and configuration.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "context.h"
#include "math_engine.h"
#include "qe/document.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace mathtest {
namespace {

const char kPage[] =
    "<page xmlns=\"" QE_PAGE_NAMESPACE "\"><activeArea id=\"a1\"><mathField id=\"f1\"><input/><mathResult>"
    "<symbolSegmentList/><mathTerminalNode ref=\"r\"/></mathResult></mathField></activeArea>"
    "<mathField id=\"f1\"><mathResult/></mathField><mathField/></page>";

class MathFieldOpsTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    const QeDomTreeParameters withHistory{QE_DOM_TREE_WITH_HISTORY, 0};
    tree = keep(qeCreateObjectEx(engine, QE_DomTree, &withHistory, sizeof withHistory));
    ASSERT_NE(tree, nullptr) << qeGetErrorMessage(engine);
    const _qeString xml = text(kPage);
    page = keep(api<QeIDomTree>(QE_IDomTree)->parse(engine, tree, nullptr, &xml));
    ASSERT_NE(page, nullptr) << qeGetErrorMessage(engine);
  }
  _qeReference* keep(_qeReference* r) {
    if (r) owned.push_back(r);
    return r;
  }
  // The page's child at i, or that child's first child.
  void* field(int i, bool inArea = false) {
    const auto* nodes = api<QeIDomNode>(QE_IDomNode);
    _qeReference* node = keep(nodes->getFirstChild(engine, page));
    for (int k = 0; k < i; ++k) node = keep(nodes->getNextSibling(engine, node));
    if (inArea) node = keep(nodes->getFirstChild(engine, node));
    return object(node);
  }
  const QeContentFieldImpl* ops(void* f) {
    return static_cast<const QeContentFieldImpl*>(math::implementation(context, f, 3224));
  }
  std::string id(void* f) {
    QeTextBuffer buffer{};
    const int32_t ok = ops(f)->getId(context, f, &buffer);
    std::string s = ok ? std::string(buffer.data, buffer.length) : "<none>";
    qeServices(context)->memory->freeMemory(context, buffer.data);
    return s;
  }
  QeDomNode* conf(void* f) {
    return qeServices(context)->dom->firstChildElement(
        context, static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(f)->node), "conf");
  }
  _qeReference* tree = nullptr;
  _qeReference* page = nullptr;
};

TEST_F(MathFieldOpsTest, TypeIdAndResult) {
  void* inArea = field(0, true);
  ASSERT_NE(ops(inArea), nullptr);
  int32_t type = -1;
  EXPECT_EQ(ops(inArea)->getType(context, inArea, &type), 1);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(id(inArea), "a1/f1");
  EXPECT_EQ(id(field(1)), "f1");
  EXPECT_EQ(id(field(2)), "<none>");

  void* root = ops(inArea)->getResult(context, inArea);
  ASSERT_NE(root, nullptr);
  _qeReference* reference = qeServices(context)->references->newReference(context, root, QE_REFERENCE_ADOPT);
  owned.push_back(reference);
  EXPECT_EQ(terminals->getSelectedCandidateIndex(engine, reference), 0);
  EXPECT_EQ(ops(field(1))->getResult(context, field(1)), nullptr);  // an empty result
}

// A field in a tree that no page owns has no ink to clear: it fails and leaves the tree alone.
TEST_F(MathFieldOpsTest, ClearingNeedsAPage) {
  void* f = field(1);
  for (auto operation : {ops(f)->clear, ops(f)->clearResult}) {
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation(context, f), 0);
    EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
    qeSetError(engine, 0);
  }
}

TEST_F(MathFieldOpsTest, Configuration) {
  void* f = field(1);
  QeContentFieldConfiguration read{};
  read.bundle = "stale";
  EXPECT_EQ(ops(f)->getConfiguration(context, f, &read), 1);  // no "conf": all null
  EXPECT_EQ(read.bundle, nullptr);
  EXPECT_EQ(read.text, nullptr);

  const QeContentFieldConfiguration none{nullptr, nullptr, nullptr, {}};
  ASSERT_EQ(ops(f)->setConfiguration(context, f, &none), 1) << qeGetErrorMessage(engine);
  ASSERT_NE(conf(f), nullptr);  // an empty "conf"
  EXPECT_EQ(qeServices(context)->dom->attributeCount(context, conf(f)), 0);

  const QeContentFieldConfiguration full{"math", "standard", "configuration text", {}};
  ASSERT_EQ(ops(f)->setConfiguration(context, f, &full), 1);
  ASSERT_EQ(ops(f)->getConfiguration(context, f, &read), 1);
  EXPECT_STREQ(read.bundle, "math");
  EXPECT_STREQ(read.name, "standard");
  EXPECT_STREQ(read.text, "configuration text");

  const QeContentFieldConfiguration textOnly{nullptr, "ignored", "other", {}};
  ASSERT_EQ(ops(f)->setConfiguration(context, f, &textOnly), 1);
  ASSERT_EQ(ops(f)->getConfiguration(context, f, &read), 1);
  EXPECT_EQ(read.bundle, nullptr);
  EXPECT_EQ(read.name, nullptr);
  EXPECT_STREQ(read.text, "other");
  EXPECT_EQ(qeServices(context)->dom->getAttributeNode(context, conf(f), "name"), nullptr);
}

// The math field's classes extend the page namespace of the document module's own page trees: a "mathField"
// made in a real page's content answers the field interface and keeps its configuration there.
TEST_F(MathFieldOpsTest, FieldInARealPage) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("math_field_page_" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::remove_all(root);
  const std::string path = (root / "a.mirra").string(), temporary = (root / "t").string();
  const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                        static_cast<int32_t>(temporary.size()), 1, 0};
  _qeReference* document = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
  ASSERT_NE(document, nullptr) << qeGetErrorMessage(engine);
  const auto* docs = api<QeIDocumentPriv>(QE_IDocumentPriv);
  const auto* pages = api<QeIPage>(QE_IPage);
  ASSERT_TRUE(docs && pages);
  _qeReference* realPage = keep(docs->addPage(engine, document));
  ASSERT_NE(realPage, nullptr) << qeGetErrorMessage(engine);
  _qeReference* content = keep(pages->getContent2(engine, realPage));
  ASSERT_NE(content, nullptr) << qeGetErrorMessage(engine);

  const QeDomServices* d = qeServices(context)->dom;
  QeDomNode* contentNode = d->nodeOfObject(context, object(content));
  ASSERT_NE(contentNode, nullptr);
  void* pageTree = d->ownerTree(context, contentNode);
  QeDomNode* element = d->createElement(context, pageTree, "mathField");
  ASSERT_NE(element, nullptr);
  ASSERT_TRUE(d->setTextAttribute(context, element, "id", "m1"));
  ASSERT_TRUE(d->appendChild(context, contentNode, element));
  void* f = d->nodeObject(context, pageTree, element);
  ASSERT_NE(f, nullptr);
  owned.push_back(qeServices(context)->references->newReference(context, f, QE_REFERENCE_ADOPT));

  ASSERT_NE(ops(f), nullptr);
  int32_t type = -1;
  EXPECT_EQ(ops(f)->getType(context, f, &type), 1);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(id(f), "m1");
  const QeContentFieldConfiguration configuration{"bundle-a", "name-a", "x", {}};
  EXPECT_EQ(ops(f)->setConfiguration(context, f, &configuration), 1) << qeGetErrorMessage(engine);
  QeContentFieldConfiguration read{};
  EXPECT_EQ(ops(f)->getConfiguration(context, f, &read), 1);
  EXPECT_STREQ(read.bundle, "bundle-a");
  EXPECT_STREQ(read.name, "name-a");
  EXPECT_STREQ(read.text, "x");

  // Clearing the result takes the result's and the text structure's ink tags from the page ink; the input,
  // "conf", an emptied "mathResult" and the "migrate" children stay.
  const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
  ASSERT_NE(inks, nullptr);
  _qeReference* ink = keep(pages->getInk2(engine, realPage));
  ASSERT_NE(ink, nullptr) << qeGetErrorMessage(engine);
  const _qeString tagName{"T", 1};
  auto newTag = [&] { return inks->addTag(engine, ink, nullptr, &tagName, nullptr, nullptr); };
  auto exists = [&](int64_t tag) {
    _qeString out{nullptr, 0};
    const bool found = inks->getTagName(engine, ink, tag, nullptr, &out) != 0;
    qeSetError(engine, 0);
    return found;
  };
  const int64_t inputTag = newTag(), resultTag = newTag(), structureTag = newTag(), innerTag = newTag();
  ASSERT_TRUE(inputTag >= 0 && resultTag >= 0 && structureTag >= 0 && innerTag >= 0);
  auto child = [&](QeDomNode* parent, const char* name, int64_t tag) {
    QeDomNode* e = d->createElement(context, pageTree, name);
    if (tag >= 0) d->setTextAttribute(context, e, "tag", std::to_string(tag).c_str());
    d->appendChild(context, parent, e);
    return e;
  };
  child(element, "input", inputTag);
  QeDomNode* result = child(element, "mathResult", -1);
  child(child(result, "mathNonTerminalNode", -1), "mathTerminalNode", resultTag);
  QeDomNode* structure = child(element, "textStructure", structureTag);
  child(structure, "migrate", -1);
  child(structure, "line", innerTag);
  child(structure, "word", -1);
  ASSERT_TRUE(exists(resultTag));

  ASSERT_NE(ops(f)->clearResult, nullptr);
  EXPECT_EQ(ops(f)->clearResult(context, f), 1) << qeGetErrorMessage(engine);
  EXPECT_TRUE(exists(inputTag));
  EXPECT_FALSE(exists(resultTag));
  EXPECT_FALSE(exists(structureTag));
  EXPECT_FALSE(exists(innerTag));
  EXPECT_NE(d->firstChildElement(context, element, "conf"), nullptr);
  EXPECT_EQ(d->getInt64Attribute(context, d->firstChildElement(context, element, "input"), "tag", -1), inputTag);
  ASSERT_EQ(d->firstChildElement(context, element, "mathResult"), result);
  EXPECT_EQ(d->firstChild(context, result), nullptr);
  EXPECT_EQ(d->countChildElements(context, structure, nullptr), 1);
  EXPECT_NE(d->firstChildElement(context, structure, "migrate"), nullptr);

  // Clearing the field points the input tag at no ink; the tag and "input" stay.
  const auto* formats = api<QeZOreStrokeFormatBuilderApi>(QE_ZOreStrokeFormatBuilder);
  const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
  const auto* intervals = api<QeZOreIntervalsApi>(QE_ZOreIntervals);
  ASSERT_TRUE(formats && builders && intervals);
  _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString name{channel, 1};
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name)) << qeGetErrorMessage(engine);
  }
  _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
  const QeInkStrokeBuilderParameters builderParameters{format};
  _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters));
  for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, 100.0f + k, 200.0f + 2 * k);
  _qeReference* stroke = keep(builders->createStroke(engine, builder));
  ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << qeGetErrorMessage(engine);
  const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 0}};
  const QeInkSegmentParameters block = {object(ink), &whole, 1, 0};
  _qeReference* all = keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
  ASSERT_NE(all, nullptr) << qeGetErrorMessage(engine);
  ASSERT_TRUE(inks->updateTag(engine, ink, inputTag, all, nullptr)) << qeGetErrorMessage(engine);
  auto inputIntervals = [&] {
    _qeReference* segment = inks->getTagSegment(engine, ink, inputTag);
    const int32_t count = segment ? intervals->getIntervalCount(engine, segment) : -1;
    if (segment) qeReleaseObject(engine, segment);
    return count;
  };
  ASSERT_EQ(inputIntervals(), 1);
  const int64_t laterTag = newTag();
  child(result, "mathTerminalNode", laterTag);
  ASSERT_NE(ops(f)->clear, nullptr);
  EXPECT_EQ(ops(f)->clear(context, f), 1) << qeGetErrorMessage(engine);
  EXPECT_TRUE(exists(inputTag));
  EXPECT_EQ(inputIntervals(), 0);
  EXPECT_FALSE(exists(laterTag));
  EXPECT_EQ(d->firstChild(context, result), nullptr);
  EXPECT_NE(d->firstChildElement(context, element, "input"), nullptr);
  EXPECT_NE(d->firstChildElement(context, element, "conf"), nullptr);

  // Items: the first make "input" with a math "INPUT" tag, later ones widen it; removing them empties it and
  // takes the result elements whose ink lay inside, trimming those that only overlapped.
  QeDomNode* second = d->createElement(context, pageTree, "mathField");
  ASSERT_TRUE(d->setTextAttribute(context, second, "id", "m2") && d->appendChild(context, contentNode, second));
  void* g = d->nodeObject(context, pageTree, second);
  ASSERT_NE(g, nullptr);
  owned.push_back(qeServices(context)->references->newReference(context, g, QE_REFERENCE_ADOPT));
  QeDomNode* structure2 = child(second, "textStructure", -1);
  for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, 300.0f + k, 200.0f);
  _qeReference* stroke2 = keep(builders->createStroke(engine, builder));
  ASSERT_TRUE(inks->addStroke(engine, ink, stroke2)) << qeGetErrorMessage(engine);
  const InkSegment later = {{QE_INK_START_INCLUSIVE, 0, 0, 1}, {QE_INK_END_INCLUSIVE, 0, 9, 1}};
  const QeInkSegmentParameters laterBlock = {object(ink), &later, 1, 0};
  _qeReference* secondStroke = keep(qeCreateObjectEx(engine, QE_InkSegment, &laterBlock, sizeof laterBlock));
  ASSERT_NE(secondStroke, nullptr) << qeGetErrorMessage(engine);
  auto touches = [&](int64_t tag, _qeReference* what) {
    _qeReference* segment = inks->getTagSegment(engine, ink, tag);
    bool out = false;
    if (segment) intervals->intersects(engine, segment, what, &out);
    if (segment) qeReleaseObject(engine, segment);
    return out;
  };

  ASSERT_NE(ops(g)->addItems, nullptr);
  EXPECT_EQ(ops(g)->addItems(context, g, object(formatBuilder)), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(d->firstChildElement(context, second, "input"), nullptr);
  qeSetError(engine, 0);
  EXPECT_EQ(ops(g)->addItems(context, g, object(all)), 1) << qeGetErrorMessage(engine);
  QeDomNode* input2 = d->firstChildElement(context, second, "input");
  ASSERT_NE(input2, nullptr);
  const int64_t tag2 = d->getInt64Attribute(context, input2, "tag", -1);
  ASSERT_GE(tag2, 0);
  const _qeString inputName{"INPUT", 5};
  _qeString name{nullptr, 0};
  inks->getTagName(engine, ink, tag2, nullptr, &name);  // the size first
  qeSetError(engine, 0);
  std::string spelled(static_cast<size_t>(name.byteCount > 0 ? name.byteCount : 0), '\0');
  name = {spelled.data(), static_cast<int32_t>(spelled.size())};
  ASSERT_TRUE(inks->getTagName(engine, ink, tag2, nullptr, &name)) << qeGetErrorMessage(engine);
  EXPECT_EQ(spelled.substr(0, 5), std::string(inputName.bytes, 5));
  int32_t category = -1;
  ASSERT_TRUE(inks->getTagCategory(engine, ink, tag2, &category));
  EXPECT_EQ(category, QE_TAG_MATH);
  EXPECT_TRUE(touches(tag2, all));
  EXPECT_FALSE(touches(tag2, secondStroke));
  EXPECT_EQ(ops(g)->addItems(context, g, object(secondStroke)), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(d->firstChildElement(context, second, "input"), input2);
  EXPECT_EQ(d->getInt64Attribute(context, input2, "tag", -1), tag2);
  EXPECT_TRUE(touches(tag2, all));
  EXPECT_TRUE(touches(tag2, secondStroke));
  // The field is a stroke set of its input, through the ink's entries; a field with an empty input has none.
  const auto* sets = api<QeZOreStrokeSetApi>(QE_ZOreStrokeSet);
  ASSERT_NE(sets, nullptr);
  auto referenceTo = [&](void* field) {
    owned.push_back(qeServices(context)->references->newReference(context, field, 0));
    return owned.back();
  };
  _qeReference* fieldSet = referenceTo(g);
  _qeReference* firstFieldSet = referenceTo(f);
  EXPECT_EQ(sets->getStrokeCount(engine, fieldSet), 2) << qeGetErrorMessage(engine);
  _qeReference* last = sets->getStrokeAt(engine, fieldSet, 1);
  ASSERT_NE(last, nullptr) << qeGetErrorMessage(engine);
  const auto* strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
  QeInkPoint firstPoint{}, expected{};
  ASSERT_EQ(strokes->getPoints(engine, last, 9, 1, &firstPoint), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(strokes->getPoints(engine, stroke2, 9, 1, &expected), 1) << qeGetErrorMessage(engine);
  EXPECT_FLOAT_EQ(firstPoint.x, expected.x);
  EXPECT_EQ(strokes->getSampleCount(engine, last), 10);
  qeReleaseObject(engine, last);
  EXPECT_EQ(sets->getStrokeAt(engine, fieldSet, 2), nullptr);
  qeSetError(engine, 0);
  EXPECT_EQ(sets->getStrokeCount(engine, firstFieldSet), 0) << qeGetErrorMessage(engine);
  const char* addedText = d->nodeText(context, d->getAttributeNode(context, structure2, "added"));
  ASSERT_NE(addedText, nullptr);
  EXPECT_STRNE(addedText, "");

  QeDomNode* result2 = child(second, "mathResult", -1);
  const int64_t insideTag = inks->addTag(engine, ink, nullptr, &tagName, secondStroke, nullptr);
  _qeReference* both = keep(inks->getTagSegment(engine, ink, tag2));
  const int64_t overlapTag = inks->addTag(engine, ink, nullptr, &tagName, both, nullptr);
  ASSERT_TRUE(insideTag >= 0 && overlapTag >= 0) << qeGetErrorMessage(engine);
  QeDomNode* node = child(result2, "mathNonTerminalNode", overlapTag);
  child(node, "mathTerminalNode", insideTag);
  // Stored nodes read their input ranges from their tags' ink in the page: one range a stroke.
  auto handle = [&](QeDomNode* e) {
    owned.push_back(qeServices(context)->references->newReference(context, d->nodeObject(context, pageTree, e),
                                                                  QE_REFERENCE_ADOPT));
    return owned.back();
  };
  {
    _qeReference* nt = handle(node);
    ASSERT_EQ(nonTerminals->getInputRangeCount(engine, nt), 2) << qeGetErrorMessage(engine);
    for (int32_t k = 0; k < 2; ++k) {
      QeInputRange r{-7, -7, -7};
      ASSERT_TRUE(nonTerminals->getInputRangeAt(engine, nt, k, &r)) << qeGetErrorMessage(engine);
      EXPECT_EQ(r.component, k);
      EXPECT_EQ(r.first, 0.0f);
      EXPECT_EQ(r.last, 9.0f);
    }
    QeInputRange r{};
    EXPECT_FALSE(nonTerminals->getInputRangeAt(engine, nt, 2, &r));
    EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
    qeSetError(engine, 0);
    // A part of a stroke: from point 2.5 to 5.25, fractions dropped; a character of a plain-text candidate
    // takes its segment's tag, a "char" element its own.
    const InkSegment part = {{QE_INK_START_INCLUSIVE, 100, 2, 0}, {QE_INK_END_INCLUSIVE, 50, 5, 0}};
    const QeInkSegmentParameters partBlock = {object(ink), &part, 1, 0};
    _qeReference* partItems = keep(qeCreateObjectEx(engine, QE_InkSegment, &partBlock, sizeof partBlock));
    ASSERT_NE(partItems, nullptr) << qeGetErrorMessage(engine);
    const int64_t partTag = inks->addTag(engine, ink, nullptr, &tagName, partItems, nullptr);
    ASSERT_GE(partTag, 0) << qeGetErrorMessage(engine);
    QeDomNode* stored = child(element, "mathResult", -1);
    QeDomNode* segments = child(stored, "symbolSegmentList", -1);
    QeDomNode* segment = child(segments, "symbolSegment", partTag);
    d->setTextAttribute(context, segment, "range", "r1");
    QeDomNode* plain = child(segment, "symbolCandidate", -1);
    d->appendChild(context, plain, d->createText(context, pageTree, "x"));
    QeDomNode* withChars = child(segment, "symbolCandidate", -1);
    QeDomNode* ch = child(withChars, "char", partTag);
    d->appendChild(context, ch, d->createText(context, pageTree, "y"));
    child(withChars, "char", -1);
    QeDomNode* partTerminal = child(stored, "mathTerminalNode", partTag);
    d->setTextAttribute(context, partTerminal, "ref", "r1");
    _qeReference* pt = handle(partTerminal);
    ASSERT_EQ(terminals->getInputRangeCount(engine, pt), 1) << qeGetErrorMessage(engine);
    ASSERT_TRUE(terminals->getInputRangeAt(engine, pt, 0, &r)) << qeGetErrorMessage(engine);
    EXPECT_EQ(r.component, 0);
    EXPECT_EQ(r.first, 2.0f);
    EXPECT_EQ(r.last, 5.0f);
    const auto* termImpl =
        static_cast<const QeMathTerminalNodeImpl*>(math::implementation(context, object(pt), QE_IMathTerminalNode));
    ASSERT_NE(termImpl, nullptr);
    EXPECT_EQ(termImpl->getCharacterInputRangeCount(context, object(pt), 0, 0), 1) << qeGetErrorMessage(engine);
    r = {};
    ASSERT_EQ(termImpl->getCharacterInputRangeAt(context, object(pt), 0, 0, 0, &r), 1) << qeGetErrorMessage(engine);
    EXPECT_EQ(r.first, 2.0f);
    EXPECT_EQ(r.last, 5.0f);
    const auto* characters = api<QeIMathCandidateCharacter>(QE_IMathCandidateCharacter);
    ASSERT_NE(characters, nullptr);
    for (int32_t candidate : {0, 1}) {
      _qeReference* character = terminals->getCandidateCharacterAt(engine, pt, candidate, 0);
      ASSERT_NE(character, nullptr) << qeGetErrorMessage(engine);
      owned.push_back(character);
      if (candidate == 1) {
        ASSERT_EQ(characters->getInputRangeCount(engine, character), 1) << qeGetErrorMessage(engine);
        r = {};
        ASSERT_TRUE(characters->getInputRangeAt(engine, character, 0, &r)) << qeGetErrorMessage(engine);
        EXPECT_EQ(r.first, 2.0f);
        EXPECT_EQ(r.last, 5.0f);
        EXPECT_FALSE(characters->getInputRangeAt(engine, character, 1, &r));
        EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
        qeSetError(engine, 0);
      }
    }
    // A "char" without a tag has no ranges; a tag the ink does not know neither.
    _qeReference* untagged = terminals->getCandidateCharacterAt(engine, pt, 1, 1);
    ASSERT_NE(untagged, nullptr);
    owned.push_back(untagged);
    EXPECT_EQ(characters->getInputRangeCount(engine, untagged), -1);
    EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
    qeSetError(engine, 0);
    QeDomNode* unknown = child(stored, "mathNonTerminalNode", 1000000);
    EXPECT_EQ(nonTerminals->getInputRangeCount(engine, handle(unknown)), -1);
    EXPECT_NE(qeGetError(engine), 0);
    qeSetError(engine, 0);
  }
  ASSERT_NE(ops(g)->removeItems, nullptr);
  EXPECT_EQ(ops(g)->removeItems(context, g, object(secondStroke), 1), 1) << qeGetErrorMessage(engine);
  EXPECT_FALSE(touches(tag2, secondStroke));
  EXPECT_TRUE(touches(tag2, all));
  EXPECT_FALSE(exists(insideTag));
  EXPECT_EQ(d->firstChildElement(context, node, "mathTerminalNode"), nullptr);
  ASSERT_EQ(d->firstChildElement(context, result2, "mathNonTerminalNode"), node);
  EXPECT_TRUE(touches(overlapTag, all));
  EXPECT_FALSE(touches(overlapTag, secondStroke));
  EXPECT_NE(d->getAttributeNode(context, structure2, "removed"), nullptr);
  EXPECT_EQ(ops(g)->removeItems(context, g, object(all), 1), 1) << qeGetErrorMessage(engine);
  EXPECT_TRUE(exists(tag2));
  EXPECT_FALSE(touches(tag2, all));
  EXPECT_FALSE(exists(overlapTag));
  EXPECT_EQ(d->firstChild(context, result2), nullptr);

  // A math field takes no primitive: refused before anything changes.
  const float at[2] = {5, 6};
  const QePointPrimitiveStoredParameters pointBlock{0, at, nullptr};
  _qeReference* point = keep(qeCreateObjectEx(engine, QE_PointPrimitive, &pointBlock, sizeof pointBlock));
  ASSERT_NE(point, nullptr) << qeGetErrorMessage(engine);
  ASSERT_TRUE(inks->addStroke(engine, ink, point)) << qeGetErrorMessage(engine);
  const InkSegment pointRange = {{QE_INK_START_INCLUSIVE, 0, 0, 2}, {QE_INK_END_INCLUSIVE, 0, 0, 2}};
  const QeInkSegmentParameters pointRangeBlock = {object(ink), &pointRange, 1, 0};
  _qeReference* pointItems = keep(qeCreateObjectEx(engine, QE_InkSegment, &pointRangeBlock, sizeof pointRangeBlock));
  ASSERT_NE(pointItems, nullptr) << qeGetErrorMessage(engine);
  const char* addedBefore = d->nodeText(context, d->getAttributeNode(context, structure2, "added"));
  const std::string addedText0 = addedBefore ? addedBefore : "";
  EXPECT_EQ(ops(g)->addItems(context, g, object(pointItems)), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_STREQ(qeGetErrorMessage(engine), "Can't assign these items to this type of content field");
  qeSetError(engine, 0);
  EXPECT_FALSE(touches(tag2, pointItems));
  EXPECT_EQ(d->nodeText(context, d->getAttributeNode(context, structure2, "added")), addedText0);
  EXPECT_EQ(ops(g)->removeItems(context, g, object(pointItems), 1), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  qeSetError(engine, 0);
  // An ink selection is items too: one over the whole ink holds the point, so it is refused as well.
  const QeInkSelectionParameters selectionBlock{ink};
  _qeReference* selection = keep(qeCreateObjectEx(engine, QE_InkSelection, &selectionBlock, sizeof selectionBlock));
  ASSERT_NE(selection, nullptr) << qeGetErrorMessage(engine);
  ASSERT_TRUE(api<QeISelectionApi>(QE_ISelection)->selectAll(engine, selection)) << qeGetErrorMessage(engine);
  EXPECT_EQ(ops(g)->addItems(context, g, object(selection)), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  qeSetError(engine, 0);
  EXPECT_FALSE(touches(tag2, pointItems));
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
  owned.clear();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace mathtest
