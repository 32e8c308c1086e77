// How a view is drawn: the quality, the switches, the axes and the simplification. Renderers take
// a plain TRenderSettingsRec; the editor's window keeps a live CRenderSettings that tells its
// listeners when it changes.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "platform/qt/window_messages.h"

namespace quorix {

enum TRenderQuality : std::uint8_t { rqWireframe, rqWhite, rqColors, rqTextures };
enum TRenderAxes : std::uint8_t { raNone, raObject, raScene };
enum TRenderSimplify : std::uint8_t { simplify_all, simplify_flats, simplify_boxes };

enum TRenderFlag : std::uint8_t {
  renderLines,
  renderTransparent,
  renderShaded,
  renderShadowMap,
  renderAntialias,
  renderReflections,
  renderLabels,
  renderDimensions,
  renderHidden,
  renderGrid,
  renderBackground,
  renderForPrint,
  renderControls,
};

// A set of render flags in a 16-bit word. Bits 13 to 15 name no flag; they are kept as given.
using TRenderFlags = TEnumSet<TRenderFlag, std::uint16_t>;

#pragma pack(push, 1)

struct TRenderSettingsRec {
  TRenderQuality rsQuality = rqWireframe;
  TRenderFlags rsFlags;
  TRenderAxes rsAxes = raNone;
  TRenderSimplify rsDetails = simplify_all;

  friend constexpr bool operator==(const TRenderSettingsRec& a, const TRenderSettingsRec& b) {
    return a.rsQuality == b.rsQuality && a.rsFlags == b.rsFlags && a.rsAxes == b.rsAxes &&
           a.rsDetails == b.rsDetails;
  }
};

#pragma pack(pop)

static_assert(sizeof(TRenderFlags) == 2 && renderControls < 16);
static_assert(sizeof(TRenderSettingsRec) == 5, "the record is packed: 1 + 2 + 1 + 1 bytes");

struct IRenderSettings : virtual IInterface {
  static constexpr TGUID iid = "{A0CF75C1-E6EB-4016-B5E5-F486452A8AD7}"_guid;

  virtual TRenderSettingsRec getSettings() = 0;
  virtual TRenderQuality getQuality() = 0;
  virtual TRenderFlags getFlags() = 0;
  virtual TRenderAxes getAxes() = 0;
  virtual TRenderSimplify getDetails() = 0;
  virtual bool getLines() = 0;
  virtual bool getTransparent() = 0;
  virtual bool getShaded() = 0;
  virtual bool getShadowMap() = 0;
  virtual bool getAntialias() = 0;
  virtual bool getReflections() = 0;
  virtual bool getLabels() = 0;
  virtual bool getDimensions() = 0;
  virtual bool getHidden() = 0;
  virtual bool getGrid() = 0;
  virtual bool getBackground() = 0;

  // Each setter stores and tells the listeners only when the value differs. A quality, axes or
  // details value outside its enumeration raises ERangeError and stores nothing.
  virtual void setSettings(const TRenderSettingsRec& settings) = 0;
  virtual void setQuality(TRenderQuality quality) = 0;
  virtual void setFlags(TRenderFlags flags) = 0;
  virtual void setAxes(TRenderAxes axes) = 0;
  virtual void setDetails(TRenderSimplify details) = 0;
  virtual void setLines(bool value) = 0;
  virtual void setTransparent(bool value) = 0;
  virtual void setShaded(bool value) = 0;
  virtual void setShadowMap(bool value) = 0;
  virtual void setAntialias(bool value) = 0;
  virtual void setReflections(bool value) = 0;
  virtual void setLabels(bool value) = 0;
  virtual void setDimensions(bool value) = 0;
  virtual void setHidden(bool value) = 0;
  virtual void setGrid(bool value) = 0;
  virtual void setBackground(bool value) = 0;

  // After a failed shadow-map frame: drops renderShadowMap without telling the listeners and
  // posts ShadowMapFailedMessage to the main window, whose answer is the graphics-problem page.
  virtual void clearShadowMap() = 0;
};

struct IRenderSettingsListener : virtual IInterface {
  static constexpr TGUID iid = "{FAD3CAE3-6E46-44A8-9807-3020FA65EF49}"_guid;
  virtual void renderSettingsChanged(IRenderSettings* settings) = 0;
};

class CRenderSettings : public Implements<TSafeInterfacedObject, IRenderSettings> {
 public:
  CRenderSettings() = default;
  ~CRenderSettings() override;

  TRenderSettingsRec getSettings() override { return _settings; }
  TRenderQuality getQuality() override { return _settings.rsQuality; }
  TRenderFlags getFlags() override { return _settings.rsFlags; }
  TRenderAxes getAxes() override { return _settings.rsAxes; }
  TRenderSimplify getDetails() override { return _settings.rsDetails; }
  bool getLines() override { return has(renderLines); }
  bool getTransparent() override { return has(renderTransparent); }
  bool getShaded() override { return has(renderShaded); }
  bool getShadowMap() override { return has(renderShadowMap); }
  bool getAntialias() override { return has(renderAntialias); }
  bool getReflections() override { return has(renderReflections); }
  bool getLabels() override { return has(renderLabels); }
  bool getDimensions() override { return has(renderDimensions); }
  bool getHidden() override { return has(renderHidden); }
  bool getGrid() override { return has(renderGrid); }
  bool getBackground() override { return has(renderBackground); }

  void setSettings(const TRenderSettingsRec& settings) override;
  void setQuality(TRenderQuality quality) override;
  void setFlags(TRenderFlags flags) override;
  void setAxes(TRenderAxes axes) override;
  void setDetails(TRenderSimplify details) override;
  void setLines(bool value) override { setFlag(renderLines, value); }
  void setTransparent(bool value) override { setFlag(renderTransparent, value); }
  void setShaded(bool value) override { setFlag(renderShaded, value); }
  void setShadowMap(bool value) override { setFlag(renderShadowMap, value); }
  void setAntialias(bool value) override { setFlag(renderAntialias, value); }
  void setReflections(bool value) override { setFlag(renderReflections, value); }
  void setLabels(bool value) override { setFlag(renderLabels, value); }
  void setDimensions(bool value) override { setFlag(renderDimensions, value); }
  void setHidden(bool value) override { setFlag(renderHidden, value); }
  void setGrid(bool value) override { setFlag(renderGrid, value); }
  void setBackground(bool value) override { setFlag(renderBackground, value); }

  void clearShadowMap() override;

 private:
  bool has(TRenderFlag flag) const { return _settings.rsFlags.contains(flag); }
  void setFlag(TRenderFlag flag, bool value);
  void notify();

  TRenderSettingsRec _settings;
};

// The registered message the main window answers with its graphics-problem page.
inline constexpr const char* ShadowMapFailedMessageName = "E0CD6198-CD53-448E-B598-0020C758402A";
// Its number, registered on first use and kept for the program's run.
platform::TWindowMessage ShadowMapFailedMessage();

// A record of the quality and flags, with no axes and no simplification.
TRenderSettingsRec init_render_settings_rec(TRenderQuality quality, TRenderFlags flags);
IPtr<IRenderSettings> new_render_settings();

}  // namespace quorix
