// The layout of a page through its bindings: layers, pens, fonts, viewport and transforms, the same questions
// on a page selection, and the editing calls of the private half, over the real document and ink modules.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "doc_tables.h"
#include "qe/module.h"
#include "velinor/document/decorations.h"
#include "velinor/document/detached_layout.h"
#include "velinor/document/document.h"
#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/document/layout_priv.h"
#include "velinor/document/page.h"
#include "velinor/document/page_selection.h"
#include "velinor/document/primitive_items.h"
#include "velinor/document/private_interfaces.h"
#include "velinor/engine/error.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/stroke.h"

namespace {

using namespace velinor;
using document::Document;
using document::FontData;
using document::FontIterator;
using document::ILayout;
using document::ILayoutPriv;
using document::IPagePriv;
using document::LayerIterator;
using document::Layout;
using document::Page;
using document::PageSelection;
using document::PenData;
using document::PenIterator;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

template <typename T>
void expectFailure(const engine::Expected<T>& got, int32_t code, const std::string& method) {
  EXPECT_FALSE(got.valid) << method;
  EXPECT_EQ(got.engineError.code, code) << method << ": " << got.engineError.message;
  EXPECT_TRUE(starts_with(got.engineError.message, engine::EngineError(code).message + ": " + method + ": "))
      << got.engineError.message;
}

std::vector<std::string> idsOf(const LayerIterator& layers) {
  std::vector<std::string> ids;
  while (!layers.isAtEnd()) {
    ids.push_back(layers.getId());
    layers.next();
  }
  return ids;
}

// A page of a fileless document and its layout; stored elements are written through the engine's module
// context, as a page read from a file would hold them.
class LayoutBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_tables::context());
    doc_tables::refuseInterface(0);
    document = Document();
    page = document.addPage();
    layout = IPagePriv(page).getLayout2();
    ASSERT_FALSE(layout.isNull());
  }

  void store(const std::function<void(const QeDomServices*, QeModuleContext*, void* tree, QeDomNode* layout)>& edit) {
    QeModuleContext* c = doc_tables::probeContext();
    ASSERT_NE(c, nullptr);
    void* pageObject = qeServices(c)->references->resolveReference(c, page.reference());
    void* layoutObject = qeServices(c)->references->resolveReference(c, layout.reference());
    const QeDomServices* dom = qeServices(c)->dom;
    QeDomNode* node = dom->nodeOfObject(c, layoutObject);
    ASSERT_TRUE(pageObject && node);
    void* history = qeServices(c)->history->historyOf(c, pageObject);
    ASSERT_TRUE(qeServices(c)->history->beginTransaction(c, history));
    edit(dom, c, dom->ownerTree(c, node), node);
    ASSERT_TRUE(qeServices(c)->history->commitTransaction(c, history, 0, 0));
  }
  static QeDomNode* element(const QeDomServices* dom, QeModuleContext* c, void* tree, QeDomNode* parent,
                            const char* name, std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    QeDomNode* node = dom->createElement(c, tree, name);
    for (const auto& [key, value] : texts) dom->setTextAttribute(c, node, key, value);
    dom->appendChild(c, parent, node);
    return node;
  }

  static ink::InkStroke stroke() {
    ink::InkStrokeFormatBuilder format;
    for (const char* channel : {"X", "Y"}) {
      format.addChannel_(channel).get();
      format.setChannelUnit_(channel, "mm").get();
    }
    format.addChannel_("T").get();
    format.setChannelUnit_("T", "ms").get();
    ink::InkStrokeBuilder builder(format.createStrokeFormat_().get());
    builder.addSample("FFJ", 10.0, 20.0, 1000LL);
    builder.addSample("FFJ", 30.0, 25.0, 1010LL);
    return builder.createStroke_().get();
  }

  Document document{engine::adopt_reference, nullptr};
  Page page;
  Layout layout;
};

// ---- Layers

TEST_F(LayoutBindingTest, LayersWalkInOrderAndEndAlike) {
  const int before = layout.getLayerCount();
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(layout.addLayer_(id).valid) << id;
  EXPECT_EQ(layout.getLayerCount(), before + 3);

  const LayerIterator walk = layout.getLayers();
  std::vector<std::string> ids = idsOf(walk);
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ids.end() - 3, ids.end()), (std::vector<std::string>{"a", "b", "c"}));
  for (int attempt = 0; attempt < 2; ++attempt) expectFailure(walk.next_(), QE_NO_SUCH_ELEMENT, "next_");
  EXPECT_THROW(walk.next(), engine::EngineError);

  // A missing id is an ended iterator, not an error: that is how callers learn whether a layer exists.
  const auto missing = layout.getLayer_("nowhere");
  ASSERT_TRUE(missing.valid) << missing.engineError.message;
  const LayerIterator none = missing.value;
  EXPECT_TRUE(none.isAtEnd());
  expectFailure(none.remove_(), QE_NO_SUCH_ELEMENT, "remove_");
  expectFailure(none.getId_(), QE_NO_SUCH_ELEMENT, "getId_");
  expectFailure(none.getBackgroundColor_(), QE_NO_SUCH_ELEMENT, "getBackgroundColor_");
  expectFailure(none.getItemCount_(), QE_NO_SUCH_ELEMENT, "getItemCount_");
  EXPECT_TRUE(none.equals(walk));
  EXPECT_TRUE(none.equals(LayerIterator()));
  EXPECT_FALSE(layout.getLayer("b").equals(none));
  EXPECT_TRUE(layout.getLayer("b").equals(layout.getLayer("b")));
  EXPECT_FALSE(layout.getLayer("b").equals(layout.getLayer("c")));
  expectFailure(layout.getLayer("b").equals_(layout.getPens()), QE_INVALID_OBJECT, "equals_");

  // A new layer: no background (transparent white), no items.
  const LayerIterator b = layout.getLayer("b");
  EXPECT_EQ(b.getId(), "b");
  EXPECT_EQ(b.getBackgroundColor(), 0xFFFFFF00u);
  ASSERT_TRUE(b.setBackgroundColor_(0x11223344u).valid);
  EXPECT_EQ(layout.getLayer("b").getBackgroundColor(), 0x11223344u);
  EXPECT_EQ(b.getItemCount(), 0);
  EXPECT_TRUE(b.getItems().isAtEnd());

  // remove_ leaves the iterator on the layer that followed, so a loop of it empties the layout.
  const LayerIterator onB = layout.getLayers();
  while (onB.getId() != "b") onB.next();
  ASSERT_TRUE(onB.remove_().valid);
  EXPECT_EQ(onB.getId(), "c");
  EXPECT_TRUE(layout.getLayer("b").isAtEnd());
  const LayerIterator all = layout.getLayers();
  while (!all.isAtEnd()) ASSERT_TRUE(all.remove_().valid);
  EXPECT_EQ(layout.getLayerCount(), 0);
  EXPECT_TRUE(layout.getLayers().isAtEnd());
}

// ---- Pens and fonts

TEST_F(LayoutBindingTest, PensAndFontsAreAddedOnceById) {
  const PenData red{"pencil", nullptr, 0.5f, 0xFF0000FFu};
  ASSERT_TRUE(layout.addPen_("red", &red).valid);
  EXPECT_EQ(layout.getPenCount(), 1);
  const PenData blue{nullptr, nullptr, 2.0f, 0x0000FFFFu};
  expectFailure(layout.addPen_("red", &blue), QE_INVALID_STATE, "addPen_");
  EXPECT_EQ(layout.getPenCount(), 1);
  const PenData kept = layout.getPen("red").getData();
  EXPECT_STREQ(kept.brush, "pencil");
  EXPECT_EQ(kept.width, 0.5f);
  EXPECT_EQ(kept.color, 0xFF0000FFu);
  expectFailure(layout.addPen_("none", nullptr), QE_INVALID_USER_BUFFER, "addPen_");
  EXPECT_TRUE(layout.getPen("blue").isAtEnd());

  // A pen stored without attributes reads the defaults.
  store([](const QeDomServices* dom, QeModuleContext* c, void* tree, QeDomNode* node) {
    element(dom, c, tree, dom->getOrCreateChild(c, node, "pens", 1), "pen", {{"id", "bare"}});
  });
  const PenData bare = layout.getPen("bare").getData();
  EXPECT_EQ(bare.width, 1.0f);
  EXPECT_EQ(bare.color, 0x000000FFu);
  EXPECT_EQ(bare.brush, nullptr);
  EXPECT_EQ(bare.smoothing, nullptr);
  std::vector<std::string> pens;
  for (const PenIterator it = layout.getPens(); !it.isAtEnd(); it.next()) pens.push_back(it.getId());
  EXPECT_EQ(pens, (std::vector<std::string>{"red", "bare"}));

  // A font record without a variant: the layout refuses the argument, the iterator the buffer.
  const FontData serif{"Serif", 400, 12, 1.2f, "normal", "small-caps"};
  FontData noVariant = serif;
  noVariant.variant = nullptr;
  expectFailure(layout.addFont_("f", &noVariant), QE_INVALID_ARGUMENT, "addFont_");
  EXPECT_EQ(layout.getFontCount(), 0);
  ASSERT_TRUE(layout.addFont_("f", &serif).valid);
  expectFailure(layout.addFont_("f", &serif), QE_INVALID_STATE, "addFont_");
  EXPECT_EQ(layout.getFontCount(), 1);
  const FontIterator f = layout.getFonts();
  EXPECT_EQ(f.getId(), "f");
  expectFailure(f.setData_(noVariant), QE_INVALID_USER_BUFFER, "setData_");
  EXPECT_STREQ(layout.getFont("f").getData().variant, "small-caps");
  EXPECT_TRUE(layout.getFont("g").isAtEnd());
}

// ---- Viewport, transforms, extent

TEST_F(LayoutBindingTest, ViewportAndTransformsReadBackInOrder) {
  const ink::Rectangle viewport{1, 2, 300, 400};
  ASSERT_TRUE(layout.setViewport_(&viewport).valid);
  const ink::Rectangle read = layout.getViewport();
  EXPECT_EQ(std::vector<float>({read.x, read.y, read.width, read.height}), (std::vector<float>{1, 2, 300, 400}));
  expectFailure(layout.setViewport_(nullptr), QE_INVALID_USER_BUFFER, "setViewport_");

  store([](const QeDomServices* dom, QeModuleContext* c, void* tree, QeDomNode* node) {
    element(dom, c, tree, dom->getOrCreateChild(c, node, "transforms", 1), "transform",
            {{"id", "move"}, {"c", "5"}, {"f", "7"}});
  });
  const ink::Transform move = layout.getTransform("move");
  EXPECT_EQ(std::vector<float>({move.a, move.b, move.c, move.d, move.e, move.f}),
            (std::vector<float>{1, 0, 5, 0, 1, 7}));
  EXPECT_FALSE(layout.getTransform_("nowhere").valid);
}

// ---- The same questions on a page selection and through the interface wrapper

TEST_F(LayoutBindingTest, ASelectionReadsItsPageLayoutAndRefusesChanges) {
  const PenData pen{nullptr, nullptr, 1.5f, 0x00FF00FFu};
  ASSERT_TRUE(layout.addPen_("green", &pen).valid);
  ASSERT_TRUE(layout.addLayer_("L").valid);
  const FontData font{"Sans", 400, 10, 1.0f, "normal", "normal"};
  const PageSelection selection(page);

  EXPECT_EQ(selection.getPenCount(), layout.getPenCount());
  EXPECT_EQ(selection.getPen("green").getData().width, 1.5f);
  EXPECT_EQ(selection.getFontCount(), layout.getFontCount());
  EXPECT_EQ(selection.getLayerCount(), layout.getLayerCount());
  const ink::Rectangle viewport = selection.getViewport();
  const ink::Rectangle own = layout.getViewport();
  EXPECT_EQ(viewport.width, own.width);
  EXPECT_EQ(viewport.height, own.height);

  const ink::Rectangle box{0, 0, 10, 10};
  expectFailure(selection.setViewport_(&box), QE_INVALID_OPERATION, "setViewport_");
  expectFailure(selection.addLayer_("M"), QE_INVALID_OPERATION, "addLayer_");
  expectFailure(selection.addPen_("p", &pen), QE_INVALID_OPERATION, "addPen_");
  expectFailure(selection.addFont_("f", &font), QE_INVALID_OPERATION, "addFont_");
  EXPECT_EQ(layout.getPenCount(), 1);
  EXPECT_TRUE(layout.getLayer("M").isAtEnd());

  // The selection's layer refuses removal; the same layer through the layout goes.
  const LayerIterator limited = selection.getLayer("L");
  ASSERT_FALSE(limited.isAtEnd());
  EXPECT_EQ(limited.getId(), "L");
  expectFailure(limited.remove_(), QE_INVALID_OPERATION, "remove_");
  EXPECT_FALSE(layout.getLayer("L").isAtEnd());
  ASSERT_TRUE(layout.getLayer("L").remove_().valid);
  EXPECT_TRUE(layout.getLayer("L").isAtEnd());
}

TEST_F(LayoutBindingTest, TheInterfaceWrapperAnswersAsTheLayout) {
  ASSERT_TRUE(layout.addLayer_("L").valid);
  const ILayout wrapper(layout);
  EXPECT_EQ(wrapper.getLayerCount(), layout.getLayerCount());
  EXPECT_EQ(wrapper.getLayer("L").getId(), "L");
  EXPECT_EQ(wrapper.getPenCount(), 0);

  // An object without the interface: every call is refused under its own name.
  expectFailure(ILayout(page).getLayerCount_(), QE_INVALID_OPERATION, "getLayerCount_");
  expectFailure(ILayout(page).getLayer_("L"), QE_INVALID_OPERATION, "getLayer_");
  expectFailure(Layout().getPenCount_(), QE_NO_SUCH_REFERENCE, "getPenCount_");
}

// ---- The private half

TEST_F(LayoutBindingTest, StrokesAndObjectsAreAddedToALayerAndSelected) {
  ASSERT_TRUE(layout.addLayer_("ink").valid);
  const ILayoutPriv edit(layout);
  const auto added = edit.addStroke_("ink", stroke(), "");
  ASSERT_TRUE(added.valid) << added.engineError.message;
  EXPECT_FALSE(added.value.isEmpty());
  EXPECT_EQ(layout.getLayer("ink").getItemCount(), 1);
  const ink::Extent around = added.value.getExtent();
  EXPECT_LE(around.xMin, 10.0f);
  EXPECT_GE(around.xMax, 30.0f);

  const auto styled = edit.addStroke2_("ink", stroke(), "pen-a", "color:#FF0000FF;");
  ASSERT_TRUE(styled.valid) << styled.engineError.message;
  EXPECT_FALSE(styled.value.isEmpty());

  const ink::Rectangle box{1, 2, 3, 4};
  const auto object = edit.addObject_("ink", "image.png", &box, "image/png");
  ASSERT_TRUE(object.valid) << object.engineError.message;
  const ink::Extent at = object.value.getExtent();
  EXPECT_EQ(std::vector<float>({at.xMin, at.yMin, at.xMax, at.yMax}), (std::vector<float>{1, 2, 4, 6}));
  expectFailure(edit.addObject_("ink", "image.png", nullptr, ""), QE_INVALID_USER_BUFFER, "addObject_");

  // What is not a stroke, and a target that is not a layout.
  expectFailure(edit.addStroke_("ink", engine::acquire<ink::InkStroke>(page.reference()), ""), QE_INVALID_OBJECT,
                "addStroke_");
  expectFailure(ILayoutPriv(page).addStroke_("ink", stroke(), ""), QE_INVALID_OPERATION, "addStroke_");
  // A page selection answers the layout questions but adds nothing.
  const PageSelection selection(page);
  expectFailure(ILayoutPriv(selection).addStroke_("ink", stroke(), ""), QE_INVALID_OPERATION, "addStroke_");

  EXPECT_EQ(edit.getPage().getId(), page.getId());
}

TEST_F(LayoutBindingTest, LayersAreInsertedAtAPositionUpToTheCount) {
  ASSERT_TRUE(layout.addLayer_("a").valid);
  ASSERT_TRUE(layout.addLayer_("b").valid);
  const ILayoutPriv edit(layout);
  const int count = layout.getLayerCount();
  ASSERT_TRUE(edit.insertLayer_("end", count).valid);
  ASSERT_TRUE(edit.insertLayer_("first", 0).valid);
  const auto beyond = edit.insertLayer_("far", count + 3);
  expectFailure(beyond, QE_INVALID_ARGUMENT, "insertLayer_");
  EXPECT_NE(beyond.engineError.message.find("invalid insertion position"), std::string::npos);
  expectFailure(edit.insertLayer_("neg", -1), QE_INVALID_ARGUMENT, "insertLayer_");
  EXPECT_THROW(edit.insertLayer("far", count + 3), engine::EngineError);

  const std::vector<std::string> ids = idsOf(layout.getLayers());
  ASSERT_EQ(ids.size(), static_cast<size_t>(count + 2));
  EXPECT_EQ(ids.front(), "first");
  EXPECT_EQ(ids.back(), "end");
}

TEST_F(LayoutBindingTest, StyleAndSpaceWidthCallsCheckTheirArgumentsFirst) {
  const ILayoutPriv edit(layout);
  const PageSelection selection(page);

  const auto noFunction = edit.listStyles_(selection, QE_InkItem, "color", nullptr, nullptr);
  expectFailure(noFunction, QE_INVALID_OPERATION, "listStyles_");
  EXPECT_NE(noFunction.engineError.message.find("callback is NULL"), std::string::npos);
  auto ignore = [](const Layout&, const std::string&, void*) {};
  const auto badType = edit.listStyles_(selection, QE_Page, "color", ignore, nullptr);
  expectFailure(badType, QE_INVALID_OPERATION, "listStyles_");
  EXPECT_NE(badType.engineError.message.find("typeId is not supported"), std::string::npos);
  const ink::Ink notASelection;
  expectFailure(edit.listStyles_(engine::acquire<PageSelection>(notASelection.reference()), QE_InkItem, "color",
                                 ignore, nullptr),
                QE_INVALID_OBJECT, "listStyles_");
  expectFailure(edit.applyStyle_(engine::acquire<PageSelection>(notASelection.reference()), "red"),
                QE_INVALID_OBJECT, "applyStyle_");
  expectFailure(edit.resolveStyle_(QE_InkItem, "red", nullptr), QE_INVALID_USER_BUFFER, "resolveStyle_");

  struct Case {
    float size;
    float width;
    const char* text;
  };
  for (const Case& c : {Case{0.0f, 1.0f, "fontSize is not strictly positive."},
                        Case{-2.0f, 1.0f, "fontSize is not strictly positive."},
                        Case{12.0f, 0.0f, "spaceWidth is not strictly positive."}}) {
    const auto set = edit.setFontSpaceWidth_("Serif", c.size, c.width);
    expectFailure(set, QE_INVALID_ARGUMENT, "setFontSpaceWidth_");
    EXPECT_NE(set.engineError.message.find(c.text), std::string::npos) << set.engineError.message;
  }
  const auto has = edit.hasFontSpaceWidth_("Serif", 0.0f);
  expectFailure(has, QE_INVALID_ARGUMENT, "hasFontSpaceWidth_");
  const auto width = edit.getFontSpaceWidth_("Serif", 0.0f);
  expectFailure(width, QE_INVALID_ARGUMENT, "getFontSpaceWidth_");
  EXPECT_NE(width.engineError.message.find("fontSize is not strictly positive."), std::string::npos);
}

// The stub the engine calls per style: an empty text without a record, a new hold on the layout, and
// nothing thrown back into the engine.
TEST_F(LayoutBindingTest, TheStyleStubHandsEachStyleOnAndSwallowsThrows) {
  struct Seen {
    std::vector<std::string> styles;
    bool sameLayout = true;
    _qeReference* expected = nullptr;
  } seen;
  seen.expected = layout.reference();
  auto record = [](const Layout& l, const std::string& style, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->styles.push_back(style);
    s->sameLayout = s->sameLayout && (l.isNull() || qeIsSame(engine::Context::raw_engine(), l.reference(), s->expected));
    if (style == "throw") throw std::runtime_error("from the caller");
  };
  struct {
    void* user;
    document::LayoutListStylesCallback function;
  } block{&seen, record};
  const std::string texts[] = {"color:#FF0000FF;", "throw", "font-size:12;"};
  for (const std::string& text : texts) {
    const _qeString style{text.data(), static_cast<int32_t>(text.size())};
    document::LayoutListStylesCallbackStub(nullptr, layout.reference(), nullptr, &style, &block);
  }
  document::LayoutListStylesCallbackStub(nullptr, layout.reference(), nullptr, nullptr, &block);
  document::LayoutListStylesCallbackStub(nullptr, nullptr, nullptr, nullptr, &block);
  EXPECT_EQ(seen.styles, (std::vector<std::string>{"color:#FF0000FF;", "throw", "font-size:12;", "", ""}));
  EXPECT_TRUE(seen.sameLayout);
}

// ---- Detached layouts

TEST_F(LayoutBindingTest, ADetachedLayoutOfNothingCountsNothing) {
  const PageSelection nothing(page);
  const document::DetachedLayout detached(nothing, false, true, false);
  EXPECT_EQ(detached.getItemCount(), 0);
  const auto group = detached.getGroupAt_(0);
  expectFailure(group, QE_INDEX_OUT_OF_BOUNDS, "getGroupAt_");
  EXPECT_NE(group.engineError.message.find("index value is out of bound"), std::string::npos);
  expectFailure(detached.getItemAt_(0), QE_INDEX_OUT_OF_BOUNDS, "getItemAt_");
  expectFailure(detached.getStyleRangeAt_(0), QE_INDEX_OUT_OF_BOUNDS, "getStyleRangeAt_");

  try {
    document::DetachedLayout(PageSelection(), false, true, false);
    ADD_FAILURE() << "made without a selection";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(": DetachedLayout: "), std::string::npos) << e.what();
  }
  expectFailure(document::IDetachedLayout(page).getItemCount_(), QE_INVALID_OPERATION, "getItemCount_");
}

TEST_F(LayoutBindingTest, ADetachedSelectionReadsItsItemsGroupsAndStyleRuns) {
  ASSERT_TRUE(layout.addLayer_("L").valid);
  const ILayoutPriv edit(layout);
  ASSERT_TRUE(edit.addStroke_("L", stroke(), "").valid);
  const ink::Rectangle box{1, 2, 3, 4};
  ASSERT_TRUE(edit.addObject_("L", "image.png", &box, "image/png").valid);

  const PageSelection selection(page);
  ASSERT_TRUE(selection.selectAll_().valid);
  const document::DetachedLayout detached(selection, false, true, false);
  const document::IDetachedLayout wrapper(detached);
  const int count = detached.getItemCount();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(wrapper.getItemCount(), count);
  EXPECT_EQ(detached.getItemTypeAt(0), QE_LayoutItemStroke);
  EXPECT_EQ(detached.getItemTypeAt(1), QE_LayoutItemObject);
  EXPECT_EQ(qeGetType(engine::Context::raw_engine(), detached.getItemAt(1).reference()), QE_LayoutItemObject);
  expectFailure(detached.getItemTypeAt_(count), QE_INDEX_OUT_OF_BOUNDS, "getItemTypeAt_");

  // One group (the layer) over every item; each run of styles starts where the one before ended.
  ASSERT_EQ(detached.getGroupCount(), 1);
  const auto range = detached.getGroupRangeAt(0);
  EXPECT_EQ(range.fromItem, 0);
  EXPECT_EQ(range.toItem, count - 1);
  EXPECT_TRUE(detached.getGroupAt(0).isLayer());
  EXPECT_EQ(detached.getGroupAt(0).getId(), "L");
  const ink::Extent all = detached.getGroupExtentAt(0);
  EXPECT_LE(all.xMin, 1.0f);
  EXPECT_GE(all.xMax, 30.0f);
  expectFailure(detached.getGroupRangeAt_(detached.getGroupCount()), QE_INDEX_OUT_OF_BOUNDS, "getGroupRangeAt_");
  int next = 0;
  for (int s = 0; s < detached.getStyleCount(); ++s) {
    const auto run = detached.getStyleRangeAt(s);
    EXPECT_EQ(run.fromItem, next) << s;
    EXPECT_GE(run.toItem, run.fromItem) << s;
    next = run.toItem + 1;
  }
  EXPECT_EQ(next, count);
}

}  // namespace

// ---- Items added through a layer; a walk of the layout in drawing order

TEST_F(LayoutBindingTest, ALayerAddsCheckedItemRecords) {
  ASSERT_TRUE(layout.addLayer_("L").valid);
  const LayerIterator layer = layout.getLayer("L");
  document::LayoutItemData object{};
  object.kind = QE_LAYOUT_ITEM_OBJECT;
  object.u.object = {"a.png", 1, 2, 3, 4, nullptr, "image/png"};
  ASSERT_TRUE(layer.addItem_(&object).valid) << layer.addItem_(&object).engineError.message;
  const int count = layer.getItemCount();
  EXPECT_GE(count, 1);

  struct Case {
    int32_t kind;
    float width;
    int32_t code;
  };
  for (const Case& c : {Case{4, 3, QE_INTERNAL_ERROR}, Case{QE_LAYOUT_ITEM_OBJECT, 0, QE_INVALID_ARGUMENT},
                        Case{QE_LAYOUT_ITEM_OBJECT, -1, QE_INVALID_ARGUMENT}}) {
    SCOPED_TRACE(c.kind);
    document::LayoutItemData bad = object;
    bad.kind = c.kind;
    bad.u.object.width = c.width;
    expectFailure(layer.addItem_(&bad), c.code, "addItem_");
  }
  expectFailure(layer.addItem_(nullptr), QE_INVALID_USER_BUFFER, "addItem_");
  EXPECT_EQ(layer.getItemCount(), count);
  const ink::Extent box = layer.getExtent();
  EXPECT_EQ(std::vector<float>({box.xMin, box.yMin, box.xMax, box.yMax}), (std::vector<float>{1, 2, 4, 6}));

  // Through a page selection the layer adds and removes nothing.
  const PageSelection selection(page);
  expectFailure(selection.getLayer("L").addItem_(&object), QE_INVALID_OPERATION, "addItem_");
  EXPECT_EQ(layer.getItemCount(), count);
}

TEST_F(LayoutBindingTest, ALayoutIteratorWalksInDrawingOrder) {
  ASSERT_TRUE(layout.addLayer_("L").valid);
  const ILayoutPriv edit(layout);
  ASSERT_TRUE(edit.addStroke_("L", stroke(), "").valid);
  ASSERT_TRUE(edit.addStroke_("L", stroke(), "").valid);
  const ink::Rectangle box{1, 2, 3, 4};
  ASSERT_TRUE(edit.addObject_("L", "image.png", &box, "image/png").valid);

  const PageSelection selection(page);
  ASSERT_TRUE(selection.selectAll_().valid);
  const document::LayoutIterator walk(selection);
  struct Step {
    int type;
    bool style;
    bool group;
  };
  std::vector<Step> steps;
  while (!walk.isAtEnd()) {
    const auto item = walk.getItem();
    steps.push_back({qeGetType(engine::Context::raw_engine(), item.reference()), walk.styleChanged_().value,
                     walk.groupChanged_().value});
    EXPECT_TRUE(walk.getExtent_().valid) << walk.getExtent_().engineError.message;
    walk.next();
  }
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].type, QE_LayoutItemStroke);
  EXPECT_TRUE(steps[0].style);
  EXPECT_TRUE(steps[0].group);
  EXPECT_EQ(steps[1].type, QE_LayoutItemStroke);
  EXPECT_FALSE(steps[1].style);  // the second stroke of the run, in the same style
  EXPECT_FALSE(steps[1].group);
  EXPECT_EQ(steps[2].type, QE_LayoutItemObject);
  EXPECT_TRUE(steps[2].style);

  // At the end every reading call fails alike; ended iterators are equal, an ended one and one on an item not.
  for (int attempt = 0; attempt < 2; ++attempt) expectFailure(walk.next_(), QE_NO_SUCH_ELEMENT, "next_");
  EXPECT_THROW(walk.next(), engine::EngineError);
  expectFailure(walk.getItem_(), QE_NO_SUCH_ELEMENT, "getItem_");
  expectFailure(walk.styleChanged_(), QE_NO_SUCH_ELEMENT, "styleChanged_");
  expectFailure(walk.groupChanged_(), QE_NO_SUCH_ELEMENT, "groupChanged_");
  expectFailure(walk.getExtent_(), QE_NO_SUCH_ELEMENT, "getExtent_");
  const PageSelection nothing(page);
  const document::LayoutIterator empty(nothing);
  EXPECT_TRUE(empty.isAtEnd());
  EXPECT_TRUE(walk.equals_(empty).value);
  const document::LayoutIterator fresh(selection);
  EXPECT_FALSE(fresh.equals_(empty).value);

  // The layer's own iterator and the interface wrapper walk the same items.
  const auto ofLayer = document::ILayerIteratorPriv(layout.getLayer("L")).getLayoutIterator_();
  ASSERT_TRUE(ofLayer.valid) << ofLayer.engineError.message;
  int counted = 0;
  for (const document::ILayoutIterator it(ofLayer.value); !it.isAtEnd(); it.next()) ++counted;
  EXPECT_EQ(counted, 3);
  expectFailure(document::ILayerIteratorPriv(layout.getLayer("none")).getLayoutIterator_(), QE_NO_SUCH_ELEMENT,
                "getLayoutIterator_");

  try {
    document::LayoutIterator{PageSelection()};
    ADD_FAILURE() << "made without a selection";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(": LayoutIterator: "), std::string::npos) << e.what();
  }
}

TEST_F(LayoutBindingTest, ListedStylesReachTheCallerEvenAfterAThrow) {
  ASSERT_TRUE(layout.addLayer_("L").valid);
  const ILayoutPriv edit(layout);
  ASSERT_TRUE(edit.addStroke2_("L", stroke(), "", "color:#FF0000FF;").valid);
  ASSERT_TRUE(edit.addStroke2_("L", stroke(), "", "color:#0000FFFF;").valid);
  const PageSelection selection(page);
  ASSERT_TRUE(selection.selectAll_().valid);
  struct Seen {
    std::vector<std::string> styles;
  } seen;
  auto throwing = [](const Layout& l, const std::string& style, void* user) {
    static_cast<Seen*>(user)->styles.push_back(style);
    EXPECT_FALSE(l.isNull());
    throw std::runtime_error("from the caller");
  };
  const auto listed = edit.listStyles_(selection, QE_InkItem, "color", throwing, &seen);
  ASSERT_TRUE(listed.valid) << listed.engineError.message;
  EXPECT_EQ(seen.styles.size(), 2u);
  for (const std::string& style : seen.styles) EXPECT_NE(style.find("color"), std::string::npos) << style;
}

// ---- Stroke items: style, ink element, samples

TEST_F(LayoutBindingTest, AStrokeItemKeepsItsStyleSourcesAndShowsItsStroke) {
  struct Case {
    std::string classes;
    const std::string* overrideStyle;  // null: the three-argument form
  };
  const std::string own = "color:#FF0000FF;-velinor-text-decoration-background-color:#00FF00FF;";
  const std::string longClasses(40, 'c');
  for (const Case& c : {Case{"pen-a", &own}, Case{longClasses, nullptr}, Case{"", nullptr}}) {
    SCOPED_TRACE(c.classes);
    const document::LayoutItemStroke item = c.overrideStyle
                                                ? document::LayoutItemStroke(stroke(), layout, c.classes, *c.overrideStyle)
                                                : document::LayoutItemStroke(stroke(), layout, c.classes);
    EXPECT_EQ(item.getClasses(), c.classes);
    EXPECT_EQ(item.getOverrideStyle(), c.overrideStyle ? *c.overrideStyle : "");
    EXPECT_TRUE(item.getStyle_().valid) << item.getStyle_().engineError.message;
    EXPECT_EQ(document::ILayoutItemStyle(item).getClasses(), c.classes);

    const ink::InkStroke shown = item.getInkStroke();
    EXPECT_EQ(shown.getSampleCount_().value, 2);
    EXPECT_EQ(document::ILayoutItemInkElement(item).getInkStroke().getSampleCount_().value, 2);
    EXPECT_EQ(item.getSampleCount_().value, 2);
    ink::Point points[2] = {};
    ASSERT_TRUE(item.getPoints_(0, 2, points).valid);
    EXPECT_EQ(std::vector<float>({points[0].x, points[0].y, points[1].x, points[1].y}),
              (std::vector<float>{10, 20, 30, 25}));
  }

  // Without a layout the constructor names its class; objects without the interfaces are refused.
  try {
    document::LayoutItemStroke(stroke(), Layout(), "pen");
    ADD_FAILURE() << "made without a layout";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(": LayoutItemStroke: "), std::string::npos) << e.what();
  }
  expectFailure(document::ILayoutItemStyle(page).getStyle_(), QE_INVALID_OPERATION, "getStyle_");
  expectFailure(document::ILayoutItemStyle(page).getClasses_(), QE_INVALID_OPERATION, "getClasses_");
  expectFailure(document::ILayoutItemInkElement(layout).getInkStroke_(), QE_INVALID_OPERATION, "getInkStroke_");
}

TEST_F(LayoutBindingTest, AnUnderlineHasAStyleButNoClasses) {
  ink::InkStyle style{};
  style.width = 0.5f;
  const ink::Point points[2] = {{1, 2}, {9, 2}};
  const ink::Extent extent{1, 2, 9, 2};
  const auto underline = document::ILayoutItemFactory::createDecoration_(
      document::DecorationType::TEXT_DECORATION_UNDERLINED, &style, points, 2, &extent);
  ASSERT_TRUE(underline.valid) << underline.engineError.message;
  const auto read = underline.value.getStyle_();
  ASSERT_TRUE(read.valid) << read.engineError.message;
  EXPECT_EQ(read.value.width, 0.5f);
  const auto classes = underline.value.getClasses_();
  expectFailure(classes, QE_INVALID_OPERATION, "getClasses_");
  expectFailure(underline.value.getOverrideStyle_(), QE_INVALID_OPERATION, "getOverrideStyle_");
}

// ---- Field iterators and field processors

namespace {

using document::Content;
using document::ContentField;
using document::ContentFieldIterator;
using document::ContentFieldType;
using document::IContentFieldIterator;
using document::IContentFieldProcessor;

// No module of this build hands out field lists or processes fields yet (the recognizers and the text
// structure bring them): the program registers one of each, over the real content's fields.
struct ProbeObject {
  QeObjectHeader header;
  int32_t position;
};
std::vector<void*> gListed;                 // the field objects the probe iterator walks
std::vector<std::pair<uint32_t, uint32_t>> gReported;  // what the probe processor reported
std::vector<int32_t> gAnswers;              // and what it was answered
void* gProcessedField = nullptr;

const QeContentFieldIteratorImpl kProbeIterator = {
    [](QeModuleContext*, void* i) {
      return static_cast<size_t>(static_cast<ProbeObject*>(i)->position) >= gListed.size() ? 1 : 0;
    },
    [](QeModuleContext*, void* i) { return ++static_cast<ProbeObject*>(i)->position, 1; },
    [](QeModuleContext*, void* a, void* b) {
      return static_cast<ProbeObject*>(a)->position == static_cast<ProbeObject*>(b)->position ? 1 : 0;
    },
    [](QeModuleContext* c, void* i) {
      return qeServices(c)->holds->retainObject(c, gListed[static_cast<size_t>(static_cast<ProbeObject*>(i)->position)]);
    }};
const QeContentFieldProcessorImpl kProbeProcessor = {
    [](QeModuleContext*, void*, void* const* record, QeFieldProgressFn progress, void* user) -> int32_t {
      gProcessedField = record[0];
      for (uint32_t done = 1; done <= 3; ++done) {
        gReported.emplace_back(done, 3);
        if (progress) gAnswers.push_back(progress(done, 3, user));
      }
      return 1;
    }};
constexpr int32_t kProbeIteratorType = 9320, kProbeProcessorType = 9321;
extern const QeTypeDescriptor kProbeTypes[2];
const QeMethodTableHeader kProbeIteratorMethods = {[](QeModuleContext*, void*) {}, &kProbeTypes[0]};
const QeMethodTableHeader kProbeProcessorMethods = {[](QeModuleContext*, void*) {}, &kProbeTypes[1]};
const QeConstructorTable kProbeConstructors = {
    [](QeModuleContext*, void* o) { return static_cast<ProbeObject*>(o)->position = 0, 1; }, nullptr, nullptr,
    nullptr};
const QeClassRecord kProbeIteratorClass = {
    [] { return static_cast<uint32_t>(sizeof(ProbeObject)); }, &kProbeIteratorMethods, &kProbeConstructors,
    [](QeModuleContext*, int32_t id) -> const void* { return id == QE_IContentFieldIterator ? &kProbeIterator : nullptr; },
    nullptr, nullptr};
const QeClassRecord kProbeProcessorClass = {
    [] { return static_cast<uint32_t>(sizeof(ProbeObject)); }, &kProbeProcessorMethods, &kProbeConstructors,
    [](QeModuleContext*, int32_t id) -> const void* {
      return id == QE_IContentFieldProcessor ? &kProbeProcessor : nullptr;
    },
    nullptr, nullptr};
const QeTypeDescriptor kProbeTypes[2] = {
    {QE_KIND_TYPE, 0, kProbeIteratorType, QE_UserObjectBase, -1, &kProbeIteratorClass, nullptr, nullptr, nullptr,
     QE_TYPE_FORMAT, 0},
    {QE_KIND_TYPE, 0, kProbeProcessorType, QE_UserObjectBase, -1, &kProbeProcessorClass, nullptr, nullptr, nullptr,
     QE_TYPE_FORMAT, 0}};
const QeModuleDescriptor kFieldProbe = {
    QE_MODULE_MAGIC, "FieldListProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
    [](QeModuleContext* c, QeDescriptorCallback callback, void* user) {
      return callback(c, &kProbeTypes[0], user) && callback(c, &kProbeTypes[1], user) ? 1 : 0;
    },
    nullptr,
    [](const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
      QeModuleContext* c = core->getContext(engine, 0);
      return qeServices(c)->types->registerType(c, &kProbeTypes[0]) &&
                     qeServices(c)->types->registerType(c, &kProbeTypes[1])
                 ? 1
                 : 0;
    },
    {0, 0}};

class FieldListTest : public LayoutBindingTest {
 protected:
  void SetUp() override {
    LayoutBindingTest::SetUp();
    static const bool registered = qeRegisterModule(engine::Context::raw_engine(), &kFieldProbe, nullptr, nullptr);
    ASSERT_TRUE(registered);
    content = IPagePriv(page).getContent2();
    gListed.clear();
    gReported.clear();
    gAnswers.clear();
    gProcessedField = nullptr;
  }
  void TearDown() override { gListed.clear(); }
  static void* objectOf(const engine::ManagedObject& o) {
    QeModuleContext* c = doc_tables::probeContext();
    return qeServices(c)->references->resolveReference(c, o.reference());
  }
  template <typename T>
  static T made(int32_t type) {
    return T(engine::adopt_reference, qeCreateObject(engine::Context::raw_engine(), type));
  }
  Content content;
};

TEST_F(FieldListTest, AFieldListWalksItsFieldsAndEnds) {
  const ContentField first = content.addNewField(ContentFieldType::MATH, "m1");
  const ContentField second = content.addNewField(ContentFieldType::MATH, "m2");
  gListed = {objectOf(first), objectOf(second)};
  const auto walk = made<ContentFieldIterator>(kProbeIteratorType);
  const auto other = made<ContentFieldIterator>(kProbeIteratorType);
  ASSERT_FALSE(walk.isNull());
  EXPECT_TRUE(walk.equals(other));
  std::vector<std::string> ids;
  while (!walk.isAtEnd()) {
    ids.push_back(walk.getField().getId());
    walk.next();
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_FALSE(walk.equals(other));
  EXPECT_TRUE(walk.equals(ContentFieldIterator()));
  expectFailure(walk.getField_(), QE_NO_SUCH_ELEMENT, "getField_");
  for (int attempt = 0; attempt < 2; ++attempt) expectFailure(walk.next_(), QE_NO_SUCH_ELEMENT, "next_");
  EXPECT_THROW(walk.getField(), engine::EngineError);

  // The interface wrapper answers alike; another kind of iterator, or no iterator at all, is refused.
  EXPECT_EQ(IContentFieldIterator(other).getField().getId(), "m1");
  expectFailure(other.equals_(layout.getPens()), QE_INVALID_OBJECT, "equals_");
  expectFailure(IContentFieldIterator(page).isAtEnd_(), QE_INVALID_OPERATION, "isAtEnd_");
}

bool countProgress(unsigned done, unsigned total, void* user) {
  static_cast<std::vector<std::pair<unsigned, unsigned>>*>(user)->emplace_back(done, total);
  return done < 2;
}
bool throwProgress(unsigned, unsigned, void*) { throw std::runtime_error("from the caller"); }

TEST_F(FieldListTest, AProcessorReportsProgressThroughTheCallersFunction) {
  const ContentField field = content.addNewField(ContentFieldType::MATH, "m");
  const auto processor = made<IContentFieldProcessor>(kProbeProcessorType);
  ASSERT_FALSE(processor.isNull());

  std::vector<std::pair<unsigned, unsigned>> seen;
  ASSERT_TRUE(processor.process_(field, &countProgress, &seen).valid);
  EXPECT_EQ(gProcessedField, objectOf(field));
  EXPECT_EQ(seen, (std::vector<std::pair<unsigned, unsigned>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(gAnswers, (std::vector<int32_t>{1, 0, 0}));

  // A throwing function answers false to the processor; nothing leaves process_.
  gAnswers.clear();
  EXPECT_TRUE(processor.process_(field, &throwProgress, nullptr).valid);
  EXPECT_EQ(gAnswers, (std::vector<int32_t>{0, 0, 0}));

  // Without a function the processor gets none.
  gAnswers.clear();
  gReported.clear();
  EXPECT_TRUE(processor.process_(field, nullptr, nullptr).valid);
  EXPECT_EQ(gReported.size(), 3u);
  EXPECT_TRUE(gAnswers.empty());

  // What processes nothing, and what is no field.
  expectFailure(IContentFieldProcessor(page).process_(field, nullptr, nullptr), QE_INVALID_OPERATION, "process_");
  const ink::Ink notAField;
  expectFailure(processor.process_(engine::acquire<ContentField>(notAField.reference()), nullptr, nullptr),
                QE_INVALID_OBJECT, "process_");
}

}  // namespace

// ---- The content processor

namespace {

using document::ContentProcessor;
using document::DocumentFactories;
using document::IContentProcessorPriv;

// What a listener heard: no recognizer runs here, so a processed field starts, errs and ends.
struct Heard {
  std::atomic<int> fieldStarts{0};
  std::atomic<int> fieldEnds{0};
  std::atomic<int> pageEnds{0};
  std::atomic<int> errors{0};
};
Heard gHeard;
const QeIContentProcessorListener kListener = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](void*, QeRef, QeRef, QeRef, int32_t) { ++gHeard.errors; },
    [](void*, QeRef, QeRef, QeRef) { ++gHeard.fieldStarts; },
    nullptr,
    nullptr,
    [](void*, QeRef, QeRef, QeRef) { ++gHeard.fieldEnds; },
    nullptr,
    [](void*, QeRef, QeRef) { ++gHeard.pageEnds; },
    nullptr};

TEST_F(FieldListTest, AProcessorMadeByTheFactoryProcessesAndTellsItsListener) {
  const ContentProcessor processor = DocumentFactories::createContentProcessor(true);
  ASSERT_FALSE(processor.isNull());
  const IContentProcessorPriv priv(processor);
  EXPECT_FALSE(priv.isCanceling_().value);
  ASSERT_TRUE(priv.monitorPage_(page).valid) << priv.monitorPage_(page).engineError.message;
  EXPECT_FALSE(priv.isProcessPendingOnPage_(page).value);
  const auto manager = processor.getConfigurationManager_();
  ASSERT_TRUE(manager.valid) << manager.engineError.message;
  EXPECT_FALSE(manager.value.isNull());

  const engine::UserObject listener(nullptr, nullptr);
  ASSERT_TRUE(listener.registerInterface_(QE_IContentProcessorListener, &kListener).valid);
  ASSERT_TRUE(processor.addListener_(listener).valid);
  gHeard.fieldStarts = gHeard.fieldEnds = gHeard.pageEnds = gHeard.errors = 0;
  const ContentField field = content.addNewField(ContentFieldType::MATH, "m");
  const auto processed = processor.process_(field, document::ContentProcessorAction::RECOGNIZE);
  ASSERT_TRUE(processed.valid) << processed.engineError.message;
  ASSERT_TRUE(processor.sync_().valid);
  EXPECT_FALSE(priv.isProcessPending_(field).value);
  EXPECT_EQ(gHeard.fieldStarts.load(), 1);
  EXPECT_EQ(gHeard.fieldEnds.load(), 1);
  EXPECT_EQ(gHeard.pageEnds.load(), 1);
  EXPECT_EQ(gHeard.errors.load(), 1);
  ASSERT_TRUE(processor.removeListener_(listener).valid);
  ASSERT_TRUE(processor.cancel_().valid);
  ASSERT_TRUE(priv.unMonitorPage_(page).valid);

  // A processor sharing the first one's configuration manager; one of the engine's own.
  const ContentProcessor sharing = DocumentFactories::createContentProcessor(true, manager.value);
  EXPECT_TRUE(qeIsSame(engine::Context::raw_engine(), sharing.getConfigurationManager().reference(),
                       manager.value.reference()));
  EXPECT_FALSE(ContentProcessor().isNull());
}

TEST_F(FieldListTest, WhatIsNoProcessorIsRefusedByEveryCall) {
  const IContentProcessorPriv notOne(page);
  const auto canceling = notOne.isCanceling_();
  expectFailure(canceling, QE_INVALID_OPERATION, "isCanceling_");
  EXPECT_EQ(canceling.engineError.message, "INVALID_OPERATION: isCanceling_: target is not a qeContentProcessor");
  const ContentField field = content.addNewField(ContentFieldType::MATH, "m");
  expectFailure(notOne.isProcessPending_(field), QE_INVALID_OPERATION, "isProcessPending_");
  expectFailure(notOne.isProcessPendingOnPage_(page), QE_INVALID_OPERATION, "isProcessPendingOnPage_");
  expectFailure(notOne.configure_(field, document::ContentProcessorAction::RECOGNIZE), QE_INVALID_OPERATION,
                "configure_");
  expectFailure(notOne.monitorPage_(page), QE_INVALID_OPERATION, "monitorPage_");
  expectFailure(notOne.unMonitorPage_(page), QE_INVALID_OPERATION, "unMonitorPage_");
  expectFailure(notOne.refreshResources_(field), QE_INVALID_OPERATION, "refreshResources_");
  const auto asPublic = engine::acquire<ContentProcessor>(page.reference());
  expectFailure(asPublic.sync_(), QE_INVALID_OPERATION, "sync_");
  expectFailure(asPublic.process_(field, document::ContentProcessorAction::RECOGNIZE), QE_INVALID_OPERATION,
                "process_");
}

}  // namespace
