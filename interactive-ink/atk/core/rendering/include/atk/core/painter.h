// Turns layout items into calls on the render target. The guide ruling (with dashes taken from the guide's
// brush), the style announcements and the opacity and size adjustments of single items live here; the
// traversal of prepared layers comes with the selection visitor.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"
#include "atk/core/page_view.h"
#include "atk/core/view_transform.h"
#include "qe/document.h"
#include "velinor/document/decorations.h"
#include "velinor/document/detached_layout.h"
#include "velinor/document/primitive_items.h"
#include "velinor/document/string_items.h"

namespace atk::core {

// A guide dash pattern "dash.<dash>,<gap>,<phase>,<true|false>"; solid when absent.
struct GuideDash {
  bool dashed = false;
  double dash = 0;
  double gap = 0;
  double phase = 0;
  bool phaseIsDash = false;

  static GuideDash parse(const std::string& pattern);
};

class Painter {
 public:
  // One prepared layer: the drawable copy of the selected items of one page layer.
  struct DetachedLayer {
    std::string id;
    unsigned int backgroundColor = 0;
    velinor::document::DetachedLayout layout;
  };

  Painter(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform, const Extent& extent,
          void* context);
  // Asks the render target whether strings are drawn one glyph each.
  Painter(bool prepareObjects, std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
          const Extent& extent, void* context);
  virtual ~Painter() = default;

  const Transform& getCurrentTransform() const { return currentTransform_; }
  void setCurrentTransform(const Transform& transform) { currentTransform_ = transform; }
  void* context() const { return context_; }
  std::shared_ptr<PageView> pageView() const { return pageView_; }
  bool prepareObjects() const { return prepareObjects_; }
  bool singleGlyphStrings() const { return singleGlyphStrings_; }

  // Collects one detached layer per page layer; preparing twice without painting draws each layer twice.
  virtual void prepare(const Selection& selection) { prepareLayout(selection); }
  // Draws and consumes the prepared layers, bracketed by startDraw/endDraw when asked.
  virtual void paint(void* context, bool bracket);
  void prepareLayout(const Selection& selection);
  void doLayer(DetachedLayer layer);
  virtual void prepareObject(const Layout&, const velinor::document::LayoutItemObject&) {}
  virtual void visitStroke(const velinor::document::LayoutItemStroke& stroke);
  virtual void visitString(const velinor::document::LayoutItemString& string);
  virtual void visitDecoration(const velinor::document::LayoutItemDecoration& decoration);
  // Any item at an opacity factor and a size scale, its style announced first where it has one.
  virtual void visitLayoutItem(const velinor::document::LayoutItem& item, float alpha, float scale);
  size_t preparedLayers() const { return layers_.size(); }

  virtual void groupChanged(const velinor::document::LayoutGroup& group);
  // Guides (3269) keep their dash pattern to themselves and announce the rest of the brush.
  virtual void styleChanged(const velinor::ink::InkStyle& style, int itemType);
  virtual void visitLayer(const std::string& layerId, unsigned int backgroundColor);
  virtual void visitArc(const velinor::document::LayoutItemArc& arc);
  virtual void visitPoint(const velinor::document::LayoutItemPoint& point);
  virtual void visitLine(const velinor::document::LayoutItemLine& line) { drawLine(line, 1.0f, 1.0f); }
  // The segment under the current transform, with its arrow heads, bracketed by the item's id.
  void drawLine(const velinor::document::LayoutItemLine& line, float, float);
  // The object with its own url, or with `url` in its place.
  virtual void visitObject(const velinor::document::LayoutItemObject& object);
  void visitObject(const velinor::document::LayoutItemObject& object, const std::string& url);
  // The lines of a guide over the painted extent, in page coordinates; the id brackets them.
  void drawGuideLines(const QeGuideData& guide, const std::string& id);

  const std::string& guideDash() const { return guideDash_; }
  const std::string& guideBrush() const { return guideBrush_; }
  bool transparent() const { return transparent_; }

 protected:
  std::shared_ptr<PageView> pageView_;
  std::shared_ptr<ViewTransform> viewTransform_;
  Transform currentTransform_{1, 1, 0, 0};
  Extent extent_;
  std::string guideDash_;
  std::string guideBrush_;
  bool transparent_ = false;
  void* context_ = nullptr;
  bool prepareObjects_ = false;
  bool singleGlyphStrings_ = false;
  std::vector<DetachedLayer> layers_;

 private:
  template <typename Announce>
  bool visitStyledItem(const velinor::document::LayoutItem& item, int32_t type, Announce announce);
};

class PdfRenderer;
class PdfRender;

// The painter of page content: images are extracted to files once per render pad and drawn from them; PDF
// objects go to the PDF renderer.
class PainterWithExtractedObjects : public Painter {
 public:
  PainterWithExtractedObjects(std::map<std::string, std::string>& extractedObjects,
                              std::shared_ptr<PdfRenderer> pdfRenderer, const std::string& extractionDirectory,
                              const std::shared_ptr<PageView>& pageView, std::shared_ptr<ViewTransform> viewTransform,
                              const Extent& extent, void* context);

  // Takes the painter's own copy of the extracted paths.
  void takeObjectPaths() { objectPaths_ = *extractedObjects_; }
  void prepare(const Selection& selection) override;
  void prepareObject(const Layout& layout, const velinor::document::LayoutItemObject& object) override;
  void visitObject(const velinor::document::LayoutItemObject& object) override;

 private:
  std::vector<std::shared_ptr<PdfRender>> renders_;
  std::map<std::string, std::string>* extractedObjects_;
  std::map<std::string, std::string> objectPaths_;
  std::shared_ptr<PdfRenderer> pdfRenderer_;
  std::string extractionDirectory_;
};

// An item's style drawn at an opacity factor and a size scale: alpha bytes scaled (truncated), sizes scaled.
velinor::ink::InkStyle adjustedStyle(const velinor::ink::InkStyle& style, float alpha, float scale);

}  // namespace atk::core
