/*
 * Opens a list of game screens at a list of picture sizes inside the running game, records where
 * their texts, panels and widget bands land in pixels, and turns each record into sentences about
 * layout faults. Install puts Frame in the place of the game's RenderFrame, and each call then
 * moves a small state machine on: resize, open, settle, capture, close. CaptureFrame reads the
 * queues of fonts and glyph sets, so it has to come before the drawing that empties them. Problems
 * works from a stored Capture and its rules alone and needs no engine. The whole run shares one
 * static RunState.
 */
#include "tests/engine/ui/ScreenLayout.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NString.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "engine/ui/NMenuSlider.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/support/TargetPixels.h"

namespace layout_test {

namespace {

// Null when there is no core or it is not an NBaseGame; the callers test for that.
NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// The layer name of everything drawn outside a render target. ReadLayer compares against it to
// choose the back buffer.
const char* kWindow = "window";

// ---- Boxes ----

std::string Format(const char* format, double a, double b, double c, double d) {
  // Longer text is cut at 95 characters. Callers whose format has one conversion pass zeros for
  // the rest, which printf formatting ignores.
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// ---- Where each render group is drawn ----

struct GroupPlace {
  // An empty layer marks a group that is not drawn at all; the callers leave such a group out.
  std::string layer;
  float width = 0, height = 0;
  int order = 0;  // groups drawn earlier have lower numbers
};

// Walks the pass tree as drawing does: hidden passes and groups are not drawn,
// and a group draws into the target of the nearest setter around it.
void WalkPasses(NRenderPassInterface* pass, NRenderTarget* target, std::map<NRenderGroup*, GroupPlace>& out) {
  // Returning here leaves out the whole subtree, not just this pass.
  if (!pass || !pass->visible) return;
  // The target is passed by value, so the change reaches this pass and its children while its
  // siblings keep the outer one. A setter with a null target leads back to the window.
  if (auto* setter = dynamic_cast<NRenderPass_SetTarget*>(pass)) target = setter->target;
  if (auto* draw = dynamic_cast<NRenderPass_DrawGroups*>(pass)) {
    for (NRenderGroup* group : draw->groups) {
      // A group listed in several passes keeps its first place. That also keeps the order numbers
      // without gaps, since each is the count of groups placed so far.
      if (!group || !group->visible || out.count(group)) continue;
      GroupPlace place;
      place.order = int(out.size());
      NBaseGame* game = Game();
      if (target) {
        place.layer = target->name.getString() ? target->name.getString() : "(unnamed target)";
        place.width = float(target->width);
        place.height = float(target->height);
      } else {
        place.layer = kWindow;
        place.width = float(game ? game->screenWidth : 0);
        place.height = float(game ? game->screenHeight : 0);
      }
      out[group] = place;
    }
  }
  if (auto* parent = dynamic_cast<NRenderPass_Subpasses*>(pass))
    for (NRenderPassInterface* child : parent->children) WalkPasses(child, target, out);
}

// Built afresh on each call, because passes, targets and visibility can change between frames.
// Without a renderer it is empty.
std::map<NRenderGroup*, GroupPlace> Places() {
  std::map<NRenderGroup*, GroupPlace> places;
  if (NRenderer::Instance) WalkPasses(NRenderer::Instance->rootPass, nullptr, places);
  return places;
}

// ---- A material's screen mapping ----

// The four numbers a HUD material gives its effect: a position (x, -y) goes
// to clip space as (x * invHalfWidth - 1 + xOffset, -y * invHalfHeight + 1 - yOffset).
struct Mapping {
  float invHalfWidth = 0, invHalfHeight = 0, xOffset = 0, yOffset = 0;
  // Stays false until a material has answered for all four numbers; a mapping that is not ok must
  // not be used to place anything.
  bool ok = false;
};

float Ask(NMaterialInterface* material, const char* name, bool& ok) {
  // Poses as an effect parameter of the given name and lets the material write its value into it.
  // The flag is only ever cleared here, so one failed question out of four spoils the whole
  // mapping.
  present_test::RecordingMapping m(name);
  if (!material->SetParam(&m, gNullStr, nullptr) || m.kind != "float") ok = false;
  return m.floatValue;
}

Mapping MappingOf(NMaterialInterface* material) {
  Mapping m;
  if (!material) return m;
  m.ok = true;
  m.invHalfWidth = Ask(material, "invHalfScreenWidth", m.ok);
  m.invHalfHeight = Ask(material, "invHalfScreenHeight", m.ok);
  m.xOffset = Ask(material, "xOffset", m.ok);
  m.yOffset = Ask(material, "yOffset", m.ok);
  return m;
}

// Clip space runs from -1 to 1, so a pixel is (clip + 1) / 2 * width, and the -1 in the mapping
// cancels out. The vertical flip cancels likewise, leaving y counted from the top. With
// invHalfWidth 2/1024, no offset and a picture 1280 wide, x 512 gives 1 * 0.5 * 1280 = 640.
Rect ToPicture(const Mapping& m, const GroupPlace& place, float left, float top, float right, float bottom) {
  auto u = [&](float x) { return (x * m.invHalfWidth + m.xOffset) * 0.5f * place.width; };
  auto v = [&](float y) { return (y * m.invHalfHeight + m.yOffset) * 0.5f * place.height; };
  Rect r;
  // Sorted, so that a mapping that mirrors an axis still gives left before right and top before
  // bottom.
  r.left = std::min(u(left), u(right));
  r.right = std::max(u(left), u(right));
  r.top = std::min(v(top), v(bottom));
  r.bottom = std::max(v(top), v(bottom));
  return r;
}

// The characters of a queued string, images written as "[img]".
std::string Printable(const char* text, int32_t length) {
  // Stops at the length or at a zero byte, whichever comes first. Line breaks become '|' so that a
  // reported text stays on one line; Problems counts that sign and the space as blank.
  std::string out;
  for (int32_t i = 0; i < length && text[i];) {
    if (static_cast<unsigned char>(text[i]) == NString::ImageEscapeByte) {
      out += "[img]";
      // The whole escape is skipped at once, since the bytes after its first are image data and
      // not characters to print.
      i += NString::ImageEscapeSize;
      continue;
    }
    out += text[i] == '\n' ? '|' : text[i];
    ++i;
  }
  return out;
}

bool IsShadowOf(const NFont::QueuedString& shadow, const NFont::QueuedString& text) {
  // Compares where the characters are stored, not what they say, so equal words queued from
  // different storage are not taken for a shadow. The colour has to be black; its alpha does not
  // matter.
  return shadow.text == text.text && shadow.length == text.length && shadow.colour.r == 0 &&
         shadow.colour.g == 0 && shadow.colour.b == 0;
}

void AddFontTexts(NFont& font, const GroupPlace& place, Capture& out) {
  const Mapping m = MappingOf(font.GetMaterial());
  // Without a mapping no position can be worked out, so the font's texts are left out altogether.
  if (!m.ok) return;
  for (unsigned i = 0; i < font.queue.size(); ++i) {
    const NFont::QueuedString& q = font.queue[i];
    Text text;
    text.text = Printable(q.text, q.length);
    text.layer = place.layer;
    text.order = place.order;
    // The shadow comes just before its text and shares its copy: it counts
    // for where the text reaches, but is no text of its own to overlap.
    const bool shadowed = i + 1 < font.queue.size() && IsShadowOf(q, font.queue[i + 1]);
    // For a shadowed text the loop below runs over two queue entries, the shadow and then the
    // text; for a plain one just over itself.
    const unsigned last = shadowed ? i + 1 : i;
    bool any = false;
    text.imagesOnly = true;
    for (unsigned k = i; k <= last; ++k) {
      NUtilVector<NFont::PlacedQuad> quads;
      font.LayOutQueued(font.queue[k], quads);
      for (const NFont::PlacedQuad& p : quads) {
        const Rect r = ToPicture(m, place, p.left, p.top, p.right, p.bottom);
        // Only the text's own cells are kept as quads, while the box also takes in the shadow.
        // Overlap checks end on the quads, safe area and panel checks use the box.
        if (k == last) {
          text.quads.push_back(r);
          text.imagesOnly = text.imagesOnly && p.image;
        }
        if (!any)
          text.box = r;
        else
          text.box.Join(r);
        any = true;
      }
    }
    // Steps over the text already handled together with its shadow, so that it is not recorded
    // twice.
    i = last;
    // A text that lays out to no cells has no place in the picture and is dropped.
    if (!text.quads.empty()) out.texts.push_back(std::move(text));
  }
}

// Images queued on a set before the frame is drawn were drawn on their own,
// not inside a text (those are queued while the fonts draw).
void AddGlyphImages(NGlyphSet& set, const GroupPlace& place, Capture& out) {
  const Mapping m = MappingOf(set.GetMaterial());
  if (!m.ok) return;
  for (const NGlyphSet::QueuedGlyph& g : set.queue) {
    float pos[12], tex[8], mod[8];
    NGlyphSet::BuildQuad(g, pos, tex, mod);
    Text text;
    text.text = "[img]";
    text.imagesOnly = true;
    text.layer = place.layer;
    text.order = place.order;
    // The quad is four corners of three coordinates each: corner 0 gives left and top, corner 1
    // the right edge (pos[3]), corner 2 the bottom (pos[7]). Heights are stored negated, hence the
    // minus signs.
    text.box = ToPicture(m, place, pos[0], -pos[1], pos[3], -pos[7]);
    text.quads.push_back(text.box);
    out.texts.push_back(std::move(text));
  }
}

// Gives an empty place for an unknown group, a hidden one or a missing renderer. A null group
// finds nothing, because WalkPasses never stores one.
GroupPlace PlaceOfGroup(NHashedString name, const std::map<NRenderGroup*, GroupPlace>& places) {
  NRenderGroup* group = NRenderer::Instance ? NRenderer::Instance->GetRenderGroup(name) : nullptr;
  auto it = places.find(group);
  return it == places.end() ? GroupPlace() : it->second;
}

// Records the shown underlays of the top menu only. Their names count from 1 through the menu's
// list, and hidden ones are counted too: if the first is hidden, the next is still "underlay 2".
void AddMenuPanels(const std::map<NRenderGroup*, GroupPlace>& places, Capture& out) {
  NMenuMgr* menus = NMenuMgr::GetInstance();
  NGameMenu* top = menus->TopMenu();
  NBaseGame* game = Game();
  if (!top || !game) return;
  const GroupPlace place = PlaceOfGroup(game->GetMenuUnderlayGroupName(), places);
  if (place.layer.empty()) return;
  int index = 0;
  for (NMenuUnderlay* underlay : top->Underlays) {
    ++index;
    if (!underlay || !underlay->Instance || !underlay->Instance->visible) continue;
    const Mapping m = MappingOf(underlay->Instance->GetMaterial());
    if (!m.ok) continue;
    const NMenuBounds& b = underlay->Bounds;
    Panel panel;
    panel.name = "underlay " + std::to_string(index);
    panel.layer = place.layer;
    panel.order = place.order;
    panel.box = ToPicture(m, place, b.left, b.top, b.left + b.width, b.top + b.height);
    out.panels.push_back(panel);
    // The whole 1024 x 768 menu area in picture pixels, taken through the first usable underlay.
    if (out.menuSpace.Empty()) out.menuSpace = ToPicture(m, place, 0, 0, 1024, 768);
  }
}

// A widget as a player knows it: its caption, or a slider row's name.
std::string WidgetName(NMenuButton& widget) {
  const auto* slider = dynamic_cast<const NConfigSlider*>(&widget);
  const NString& name = slider && widget.Caption.length == 0 ? slider->NameText : widget.Caption;
  return Printable(name.text, name.length);
}

// The top menu's widget backgrounds that are shown, each where its wvpMat
// puts the unit quad.
void AddMenuBands(const std::map<NRenderGroup*, GroupPlace>& places, Capture& out) {
  NGameMenu* top = NMenuMgr::GetInstance()->TopMenu();
  NBaseGame* game = Game();
  if (!top || !game) return;
  const GroupPlace place = PlaceOfGroup(game->GetDefaultTitleScreenGroupName(), places);
  if (place.layer.empty()) return;
  for (NMenuButton* widget : top->Buttons) {
    if (!widget || !widget->Background || !widget->Background->visible) continue;
    const Mapping m = MappingOf(widget->Background->GetMaterial());
    if (!m.ok) continue;
    present_test::RecordingMapping wvp("wvpMat");
    if (!widget->SetParam(&wvp, gNullStr, nullptr) || wvp.kind != "matrix") continue;
    // Row vectors: a corner (u, v, 0, 1) times the matrix.
    const float* w = wvp.matrixValue.m;
    // Takes the corners (0, 0) and (1, 1) of the unit quad, which is enough as long as the matrix
    // does not rotate. With w[0] 200, w[5] 30, w[12] 100, w[13] 50 and the other terms 0, the band
    // runs from 100, 50 to 300, 80.
    const float left = w[12], top = w[13], right = w[0] + w[4] + w[12], bottom = w[1] + w[5] + w[13];
    Band band;
    band.text = WidgetName(*widget);
    band.layer = place.layer;
    band.order = place.order;
    band.box = ToPicture(m, place, left, top, right, bottom);
    const NMenuBounds& b = widget->Bounds;
    // The widget's own box goes along with the band, so that Problems can tell the widget's texts
    // from its neighbours'.
    band.widget = ToPicture(m, place, b.left, b.top, b.left + b.width, b.top + b.height);
    if (!band.box.Empty()) out.bands.push_back(band);
  }
}

}  // namespace

// Takes the other rectangle in as it is, even an empty one. Callers therefore assign their first
// rectangle and join from the second on; otherwise the starting values would stretch the result.
void Rect::Join(const Rect& o) {
  left = std::min(left, o.left);
  top = std::min(top, o.top);
  right = std::max(right, o.right);
  bottom = std::max(bottom, o.bottom);
}

// The other rectangle may stick out by up to the tolerance on each side and still counts as held.
bool Rect::Holds(const Rect& o, float tolerance) const {
  return o.left >= left - tolerance && o.top >= top - tolerance && o.right <= right + tolerance &&
         o.bottom <= bottom + tolerance;
}

// The shared part must exceed the tolerance in both directions. Rectangles that only touch share a
// width or height of 0, and separate ones a negative one, so neither overlaps at tolerance 0.
bool Rect::Overlaps(const Rect& o, float tolerance) const {
  const float w = std::min(right, o.right) - std::max(left, o.left);
  const float h = std::min(bottom, o.bottom) - std::max(top, o.top);
  return w > tolerance && h > tolerance;
}

std::string Rect::Describe() const { return Format("[%.1f,%.1f .. %.1f,%.1f]", left, top, right, bottom); }

// The smallest rectangle around the drawn pixels inside the box, or an empty one when there are
// none. The search range is clamped to the picture, so a box that reaches outside it is safe to
// index.
Rect Ink::Within(const Rect& box) const {
  Rect found;
  bool any = false;
  const int x0 = std::max(0, int(std::floor(box.left))), x1 = std::min(width, int(std::ceil(box.right)));
  const int y0 = std::max(0, int(std::floor(box.top))), y1 = std::min(height, int(std::ceil(box.bottom)));
  for (int y = y0; y < y1; ++y) {
    // A pixel belongs to the box when its centre does: for a top edge at 10.6, row 10 has its
    // centre at 10.5 and is left out, row 11 counts. This keeps the ink of a neighbouring cell
    // from being taken in at the edges.
    if (!(y + 0.5f >= box.top && y + 0.5f <= box.bottom)) continue;
    for (int x = x0; x < x1; ++x) {
      if (!(x + 0.5f >= box.left && x + 0.5f <= box.right) || !drawn[size_t(y) * size_t(width) + size_t(x)]) continue;
      // A pixel covers a full unit, so even a single one gives a rectangle with an area.
      const Rect pixel{float(x), float(y), float(x + 1), float(y + 1)};
      if (any)
        found.Join(pixel);
      else
        found = pixel;
      any = true;
    }
  }
  return found;
}

// The pointers lead into this capture's texts and are good only while that list is unchanged.
// Upper and lower case differ, and an empty fragment finds every text.
std::vector<const Text*> Capture::Find(const std::string& fragment) const {
  std::vector<const Text*> found;
  for (const Text& t : texts)
    if (t.text.find(fragment) != std::string::npos) found.push_back(&t);
  return found;
}

std::string Capture::List() const {
  std::ostringstream s;
  s << screen << ":\n";
  for (const auto& [name, layer] : layers)
    s << "  layer " << name << " " << layer.width << "x" << layer.height << "\n";
  if (!menuSpace.Empty()) s << "  menu space " << menuSpace.Describe() << "\n";
  for (const Panel& p : panels)
    s << "  panel " << p.name << " " << p.layer << " " << p.box.Describe() << "\n";
  for (const Band& b : bands)
    s << "  band \"" << b.text << "\" " << b.layer << " " << b.box.Describe() << "\n";
  for (const Text& t : texts) s << "  \"" << t.text << "\" " << t.layer << " " << t.box.Describe() << "\n";
  return s.str();
}

// Has to run after the game has queued its frame and before it is drawn. The groups come in the
// order of their addresses, not of drawing, so each item carries its group's order number with it.
Capture CaptureFrame() {
  Capture capture;
  const std::map<NRenderGroup*, GroupPlace> places = Places();
  for (const auto& [group, place] : places) {
    Layer layer;
    layer.name = place.layer;
    layer.width = place.width;
    layer.height = place.height;
    // Groups that share a layer write the same entry again, with the same size.
    capture.layers[place.layer] = layer;
    for (NRenderableInterface* renderable : group->renderables) {
      if (!renderable || !renderable->visible) continue;
      if (auto* font = dynamic_cast<NFont*>(renderable))
        AddFontTexts(*font, place, capture);
      else if (auto* set = dynamic_cast<NGlyphSet*>(renderable))
        AddGlyphImages(*set, place, capture);
    }
  }
  AddMenuPanels(places, capture);
  AddMenuBands(places, capture);
  return capture;
}

// Searches the menu as a graph: from the selected row it tries the four directions with the menu's
// own MoveSelection, goes on from each new row, and names the choosable rows it never came to. The
// selection wanders meanwhile and is put back at the end.
std::vector<std::string> UnreachableRows() {
  std::vector<std::string> unreachable;
  NGameMenu* menu = NMenuMgr::GetInstance()->TopMenu();
  if (!menu) return unreachable;
  const int count = int(menu->Buttons.size());
  // The rows a player can choose: selectable and on the menu space (lists
  // park what a page does not use far outside it).
  auto choosable = [&](int i) {
    NMenuButton* b = menu->Buttons[unsigned(i)];
    const NMenuBounds& r = b ? b->Bounds : NMenuBounds{};
    return b && b->Selectable() && r.left < 1024 && r.left + r.width > 0 && r.top < 768 &&
           r.top + r.height > 0;
  };
  const int first = menu->SelectedIndex;
  // Without a valid starting row there is nothing to walk from, so no row is reported rather than
  // all of them.
  if (!menu->ValidIndex(first)) return unreachable;
  std::vector<bool> reached(size_t(count), false);
  std::vector<int> todo{first};
  reached[size_t(first)] = true;
  while (!todo.empty()) {
    const int from = todo.back();
    todo.pop_back();
    NMenuButton* widget = menu->Buttons[unsigned(from)];
    for (EMoveDirection d : {MoveDir_Up, MoveDir_Down, MoveDir_Left, MoveDir_Right}) {
      const bool sideways = d == MoveDir_Left || d == MoveDir_Right;
      // Where the menu hands the press to the widget, it changes a value.
      if (sideways ? widget->DraggableX() || widget->ClickMode == ClickMode_HorizontalSpinner
                   : widget->DraggableY())
        continue;
      // MoveSelection starts from the current row, and the previous direction may have left it, so
      // the row is selected again before each try.
      menu->Select(from);
      menu->MoveSelection(d);
      const int to = menu->SelectedIndex;
      if (menu->ValidIndex(to) && !reached[size_t(to)]) {
        // Marked when it is queued and not when it is visited, so each row enters the list once
        // and the search ends even where the rows form a ring.
        reached[size_t(to)] = true;
        todo.push_back(to);
      }
    }
  }
  menu->Select(first);
  for (int i = 0; i < count; ++i)
    if (choosable(i) && !reached[size_t(i)]) {
      unreachable.push_back(WidgetName(*menu->Buttons[unsigned(i)]) + " (row " + std::to_string(i) + ")");
    }
  return unreachable;
}

// Places a menu box in the layer of the menu underlays. If that group is not drawn, its place has
// no width or height and the result shrinks to zero.
Rect MapMenuBox(NMaterialInterface* material, const NMenuBounds& b) {
  const std::map<NRenderGroup*, GroupPlace> places = Places();
  NBaseGame* game = Game();
  const GroupPlace place = game ? PlaceOfGroup(game->GetMenuUnderlayGroupName(), places) : GroupPlace();
  return ToPicture(MappingOf(material), place, b.left, b.top, b.left + b.width, b.top + b.height);
}

// An empty name means that the group is not drawn at present.
std::string LayerOfGroup(NHashedString group) { return PlaceOfGroup(group, Places()).layer; }

namespace {
// The panel something of the layer drawn at that order lies on: the
// smallest of the layer's panels drawn no later that holds the box's middle
// (a thing drawn before a panel lies under it); null without one. Whether
// the layer has panels drawn by then at all goes to any.
const Panel* HomePanel(const Capture& c, const std::string& layer, int order, const Rect& box, bool* any) {
  const float mx = (box.left + box.right) * 0.5f, my = (box.top + box.bottom) * 0.5f;
  const Panel* home = nullptr;
  // Set before the search, and turned true by a panel of the right layer and order even if the
  // box's middle misses it. The caller can thus tell "no panels here" from "beside all panels".
  if (any) *any = false;
  for (const Panel& p : c.panels) {
    if (p.layer != layer || p.order > order) continue;
    if (any) *any = true;
    if (mx < p.box.left || mx > p.box.right || my < p.box.top || my > p.box.bottom) continue;
    // The smallest area wins, so a text on a 400 x 300 panel inside an 800 x 600 one belongs to
    // the inner panel. With equal areas the earlier one stays.
    if (!home || p.box.Width() * p.box.Height() < home->box.Width() * home->box.Height()) home = &p;
  }
  return home;
}
}  // namespace

// Runs every check over one capture and returns a sentence for each fault, or nothing when all is
// well. The first loop also notes the home panel of each text, which the line distance checks
// further down rely on.
std::vector<std::string> Problems(const Capture& c, const Rules& rules) {
  std::vector<std::string> problems;
  auto quoted = [](const Text& t) { return "\"" + t.text + "\" " + t.box.Describe(); };
  const float tol = rules.tolerance;
  // The panel each text belongs to, where it has one.
  std::vector<const Panel*> homes(c.texts.size(), nullptr);

  for (const Text& t : c.texts) {
    auto layer = c.layers.find(t.layer);
    if (layer == c.layers.end()) continue;
    const float w = layer->second.width, h = layer->second.height;
    auto own = rules.layerMargins.find(t.layer);
    const float margin = own == rules.layerMargins.end() ? rules.safeMargin : own->second;
    // The margin is a share of the picture: 0.05 of 1280 x 720 leaves 64, 36 to 1216, 684. A
    // layer's own margin takes precedence over the general one.
    const Rect safe{w * margin, h * margin, w * (1 - margin), h * (1 - margin)};
    if (!safe.Holds(t.box, tol))
      problems.push_back(quoted(t) + " leaves the safe area " + safe.Describe() + " of " + t.layer);

    const bool needsPanel = std::find(rules.layersWithoutPanels.begin(), rules.layersWithoutPanels.end(),
                                      t.layer) == rules.layersWithoutPanels.end();
    // A text drawn before a panel lies under it (the HUD under a menu): it
    // belongs to none of the panels drawn after it.
    bool panels = false;
    const Panel* home = HomePanel(c, t.layer, t.order, t.box, &panels);
    // On a layer without panels, or one the rules exempt, a text keeps a null home and is passed
    // over by the line distance checks as well.
    if (!needsPanel || !panels) continue;
    // The index comes from the text's address, which works because the loop runs by reference over
    // the vector itself.
    homes[size_t(&t - c.texts.data())] = home;
    if (!home)
      problems.push_back(quoted(t) + " lies on no panel of " + t.layer);
    else if (!home->box.Holds(t.box, tol))
      problems.push_back(quoted(t) + " runs out of " + home->name + " " + home->box.Describe());
  }

  // Wider than the tolerance and higher than it and the rows lines may share.
  auto meet = [&](const Rect& p, const Rect& q, float sharedRows) {
    const float wide = std::min(p.right, q.right) - std::max(p.left, q.left);
    const float high = std::min(p.bottom, q.bottom) - std::max(p.top, q.top);
    // With tolerance 1 and 4 shared rows, texts may cover each other by up to 5 pixels in height;
    // anything above that counts.
    return wide > tol && high > tol + sharedRows;
  };

  for (const Panel& cover : c.covers)
    for (const Text& t : c.texts) {
      if (t.layer != cover.layer || !cover.box.Overlaps(t.box, tol)) continue;
      bool on = false;
      // The text's box only sorts out the clear misses. A cover may lie in a gap between lines or
      // words, so a cell has to be hit before it counts.
      for (const Rect& q : t.quads) on = on || cover.box.Overlaps(q, tol);
      if (on) problems.push_back(quoted(t) + " lies on " + cover.name + " " + cover.box.Describe());
    }

  for (const Panel& p : c.panels) {
    auto layer = c.layers.find(p.layer);
    if (layer == c.layers.end()) continue;
    const Rect picture{0, 0, layer->second.width, layer->second.height};
    if (!picture.Holds(p.box, tol))
      problems.push_back("panel " + p.name + " " + p.box.Describe() + " runs out of the picture of " +
                         p.layer);
  }

  for (const Band& band : c.bands) {
    const std::string named = "the band of \"" + band.text + "\" " + band.box.Describe();
    bool layerHasPanels = false;
    const Panel* home = HomePanel(c, band.layer, band.order, band.box, &layerHasPanels);
    // A band outside every panel is a fault only where panels had been drawn by then.
    if (layerHasPanels && !home)
      problems.push_back(named + " lies on no panel of " + band.layer);
    else if (home && !home->box.Holds(band.box, tol))
      problems.push_back(named + " runs out of " + home->name + " " + home->box.Describe());
    // The widget's own texts have their middles in its box; a blank one
    // shows nothing.
    bool showsSomething = false;
    for (const Text& t : c.texts) {
      if (t.layer != band.layer) continue;
      const float tx = (t.box.left + t.box.right) * 0.5f, ty = (t.box.top + t.box.bottom) * 0.5f;
      const bool own = tx >= band.widget.left && tx <= band.widget.right && ty >= band.widget.top &&
                       ty <= band.widget.bottom;
      if (own) {
        // A widget's own text counts unless it is made of spaces and '|' alone; an image counts,
        // as it is written "[img]". A text of the widget itself never counts as reached by its
        // band.
        showsSomething = showsSomething || t.text.find_first_not_of(" |") != std::string::npos;
        continue;
      }
      // A band is a line high: it may reach into the clear rows the text's
      // line keeps above or below its letters, half of what two lines share.
      bool reaches = false;
      for (const Rect& q : t.quads) reaches = reaches || meet(band.box, q, 0.5f * rules.lineOverlap);
      if (reaches) problems.push_back(named + " reaches " + quoted(t));
    }
    if (!showsSomething) problems.push_back(named + " lies behind nothing its widget shows");
  }

  // The rows of glyph cells of the texts on panels that keep lines apart.
  struct Row {
    // One line of one text. The cells are the full glyph cells in the first use and the pixels
    // actually drawn in the second.
    const Text* text;
    const Panel* panel;
    Rect cells;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < c.texts.size(); ++i) {
    // A panel with a lineGap of 0 asks for no distance, so its texts are left out.
    if (!homes[i] || !(homes[i]->lineGap > 0)) continue;
    std::vector<Row> own;
    for (const Rect& q : c.texts[i].quads) {
      // Cells with exactly the same top make up one line, so a wrapped text gives one row per
      // line.
      auto same = std::find_if(own.begin(), own.end(), [&](const Row& r) { return r.cells.top == q.top; });
      if (same == own.end())
        own.push_back(Row{&c.texts[i], homes[i], q});
      else
        same->cells.Join(q);
    }
    rows.insert(rows.end(), own.begin(), own.end());
  }
  for (const Row& above : rows)
    for (const Row& below : rows) {
      // Requiring the second row to start strictly lower reports each pair once and keeps a row
      // from being compared with itself. Lines of the same text are compared too.
      if (above.panel != below.panel || !(below.cells.top > above.cells.top)) continue;
      const float wide = std::min(above.cells.right, below.cells.right) - std::max(above.cells.left, below.cells.left);
      const float gap = below.cells.top - above.cells.bottom;
      // Lines side by side share no width and are passed over. With lineGap 4 and tolerance 0.5, a
      // line ending at 100 and the next starting at 103 leave 3, below the 3.5 required.
      // Overlapping lines give a negative distance.
      if (wide > tol && gap < above.panel->lineGap - tol)
        problems.push_back("a line of " + quoted(*above.text) + " stands " + Format("%.1f", gap, 0, 0, 0) +
                           " above a line of " + quoted(*below.text) + " on " + above.panel->name);
    }

  // What each line of the texts on panels that keep drawn lines apart drew.
  std::vector<Row> drawnRows;
  for (size_t i = 0; i < c.texts.size(); ++i) {
    if (!homes[i] || !(homes[i]->inkGap > 0)) continue;
    const Text& t = c.texts[i];
    auto ink = c.ink.find(t.layer);
    if (ink == c.ink.end()) {
      // Reported and not passed over, so a case that forgot to list the layer in its inkLayers
      // cannot pass without having been measured.
      problems.push_back(quoted(t) + " on " + homes[i]->name + " was not read back from " + t.layer);
      continue;
    }
    std::vector<std::pair<float, Rect>> lines;  // each line's top, and what it drew
    for (const Rect& q : t.quads) {
      const Rect drawn = ink->second.Within(q);
      auto same = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == q.top; });
      if (same == lines.end()) {
        // The first cell opens the line even if it drew nothing, so that a line without ink is
        // still known to the check below. Later ink replaces the empty rectangle, since joining to
        // it would stretch the result.
        lines.push_back({q.top, drawn});
      } else if (!drawn.Empty()) {
        if (same->second.Empty())
          same->second = drawn;
        else
          same->second.Join(drawn);
      }
    }
    for (const auto& [top, drawn] : lines) {
      if (drawn.Empty())
        problems.push_back("a line of " + quoted(t) + " drew nothing in the picture of " + t.layer);
      else
        drawnRows.push_back(Row{&t, homes[i], drawn});
    }
  }
  for (const Row& above : drawnRows)
    for (const Row& below : drawnRows) {
      if (above.panel != below.panel || !(below.cells.top > above.cells.top)) continue;
      const float wide = std::min(above.cells.right, below.cells.right) - std::max(above.cells.left, below.cells.left);
      const float gap = below.cells.top - above.cells.bottom;
      // Ink is measured in whole pixels, so no tolerance is taken off. Ink ending at 40 and
      // starting again at 43 leaves three clear rows, 40 to 42.
      if (wide > 0 && gap < above.panel->inkGap)
        problems.push_back("what a line of " + quoted(*above.text) + " drew " + above.cells.Describe() + " stands " +
                           Format("%.0f", gap, 0, 0, 0) + " above what a line of " + quoted(*below.text) + " drew " +
                           below.cells.Describe() + " on " + above.panel->name);
    }

  for (const std::string& row : c.unreachable)
    problems.push_back("row \"" + row + "\" cannot be reached with the arrows or the pad");

  for (size_t i = 0; i < c.texts.size(); ++i) {
    for (size_t k = i + 1; k < c.texts.size(); ++k) {
      const Text& a = c.texts[i];
      const Text& b = c.texts[k];
      // Two texts made only of images may lie on each other, since pictures can be stacked on
      // purpose; a picture over letters still counts.
      if (a.layer != b.layer || (a.imagesOnly && b.imagesOnly) || !meet(a.box, b.box, rules.lineOverlap))
        continue;
      // Boxes of several lines can cross where no letters meet, so the fault needs two cells that
      // do.
      bool overlap = false;
      for (const Rect& qa : a.quads) {
        for (const Rect& qb : b.quads)
          if (meet(qa, qb, rules.lineOverlap)) {
            overlap = true;
            break;
          }
        if (overlap) break;
      }
      if (overlap) problems.push_back(quoted(a) + " overlaps " + quoted(b));
    }
  }
  return problems;
}

// ---- The run ----

namespace {

struct RunState {
  std::vector<ScreenCase> cases;
  // Every size a case is opened at, the run's own first.
  std::vector<Size> sizes;
  // The sizes for cases that name none of their own. Kept apart from the full list, which also
  // holds the sizes that only single cases ask for.
  std::vector<Size> runSizes;
  // Asked on each frame while waiting; without it the run starts at once.
  std::function<bool()> ready;
  // Called with the capture's key while that screen stands in the back buffer.
  std::function<void(const std::string&)> shot;
  void (*draw)(bool) = nullptr;  // the seam's own drawing

  // WaitReady leads to Resize, which leads to Open. Open and Settle alternate once per case, Open
  // returns to Resize when a size has no case left, and Resize ends in Done after the last size.
  enum class Phase { WaitReady, Resize, Open, Settle, Done } phase = Phase::WaitReady;
  // Positions in the list of sizes, the list of cases and the current case's follow-up steps.
  size_t size = 0, next = 0, step = 0;
  // Waited counts frames since the screen was opened or its last step was taken; frames counts
  // every call of the run.
  int waited = 0, frames = 0;
  bool finished = false;
  std::map<std::string, Capture> captures;
};

RunState& State() {
  static RunState state;
  return state;
}

// True only when no menu is opening or closing and input is taken, so the positions read are the
// final ones and not those of an animation.
bool MenusAtRest() {
  NMenuMgr* menus = NMenuMgr::GetInstance();
  return menus->AcceptingInput() && !menus->IsAnyMenuOpening() && !menus->IsClosingAll();
}

void CloseEverything() {
  NMenuMgr* menus = NMenuMgr::GetInstance();
  // Closing may take several frames, so the Open phase calls this again until nothing is left.
  if (menus->TopMenu() || menus->IsAnyMenuOpening()) menus->CloseAll(MenuNav_Back);
  // Toggle works both ways, so it is called only on an open console; otherwise it would open one.
  if (NGameConsole::Instance && NGameConsole::Instance->open) NGameConsole::Instance->Toggle();
}

// Images queued on their own are emptied by drawing; a frame not drawn
// empties them here so that they do not pile up.
void ForgetUndrawnImages() {
  if (!NRenderer::Instance) return;
  for (const auto& [group, place] : Places())
    for (NRenderableInterface* r : group->renderables)
      if (auto* set = dynamic_cast<NGlyphSet*>(r)) set->queue.clear();
}

bool SameSize(Size a, Size b) { return a.width == b.width && a.height == b.height; }
bool Lists(const std::vector<Size>& sizes, Size size) {
  return std::any_of(sizes.begin(), sizes.end(), [size](Size s) { return SameSize(s, size); });
}

// Moves to the first case from the current one that is opened at the
// current size; false when none is left.
bool NextCaseAtSize(RunState& s) {
  // Leaves the position on the case it finds, so asking again while menus are still closing gives
  // the same case. The position moves on only after the capture.
  const Size size = s.sizes[s.size];
  for (; s.next < s.cases.size(); ++s.next) {
    const ScreenCase& c = s.cases[s.next];
    if (Lists(c.sizes.empty() ? s.runSizes : c.sizes, size)) return true;
  }
  return false;
}

// A layer's picture as RGBA, row by row from the top; empty when it
// cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

Picture ReadLayer(const std::string& layer) {
  Picture p;
  std::vector<uint8_t> bottomUp;
  if (layer == kWindow) {
    NBaseGame* game = Game();
    if (!game) return p;
    p.width = game->screenWidth;
    p.height = game->screenHeight;
    bottomUp.resize(size_t(p.width) * size_t(p.height) * 4);
    // Framebuffer 0 is the window, and its back buffer still holds the frame because the drawing
    // presented first and drew afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  } else {
    bottomUp = target_pixels::ReadTarget(layer.c_str(), p.width, p.height);
  }
  // A target that could not be read gives the wrong number of bytes; an empty picture is returned
  // then, which InkBetween takes as no ink.
  if (bottomUp.size() != size_t(p.width) * size_t(p.height) * 4) return Picture();
  const size_t row = size_t(p.width) * 4;
  p.rgba.resize(bottomUp.size());
  // OpenGL delivers the bottom row first, while captures count from the top: at height 720, row 0
  // is copied from row 719.
  for (int y = 0; y < p.height; ++y)
    std::copy_n(bottomUp.begin() + std::ptrdiff_t(size_t(p.height - 1 - y) * row), row,
                p.rgba.begin() + std::ptrdiff_t(size_t(y) * row));
  return p;
}

// The pixels that differ between a picture with the texts and one without.
Ink InkBetween(const Picture& with, const Picture& without) {
  Ink ink;
  // Pictures that cannot be compared give an Ink without pixels. Every line looked up in it is
  // then reported as having drawn nothing.
  if (with.rgba.empty() || with.width != without.width || with.height != without.height) return ink;
  ink.width = with.width;
  ink.height = with.height;
  ink.drawn.resize(size_t(ink.width) * size_t(ink.height));
  // Compares red, green and blue and leaves alpha out, as a difference in alpha alone is not
  // visible in the picture.
  for (size_t i = 0; i < ink.drawn.size(); ++i)
    ink.drawn[i] = !std::equal(with.rgba.begin() + std::ptrdiff_t(i * 4), with.rgba.begin() + std::ptrdiff_t(i * 4 + 3),
                               without.rgba.begin() + std::ptrdiff_t(i * 4));
  return ink;
}

// Called by the game in place of its own RenderFrame. One call does at most one stage of the work,
// so the game goes through its normal update between opening a screen and measuring it.
void Frame(bool presentFirst) {
  RunState& s = State();
  ++s.frames;
  NBaseGame* game = Game();
  switch (s.phase) {
    case RunState::Phase::WaitReady:
      // Leaves the switch and draws normally below, so the game's start-up looks as usual.
      if (s.ready && !s.ready()) break;
      s.phase = RunState::Phase::Resize;
      [[fallthrough]];
    case RunState::Phase::Resize: {
      if (s.size >= s.sizes.size() || s.cases.empty()) {
        s.phase = RunState::Phase::Done;
        s.finished = true;
        // Nothing is left to open, so the game is asked to quit; frames that still come are drawn
        // normally.
        if (game) game->QuitGame();
        break;
      }
      const Size size = s.sizes[s.size];
      NConfigFile* config = NConfigFile::GetInstance();
      const NHashedString video("Video");
      // The video mode is changed only if the size differs. The FXAA and Tate values are passed on
      // from the configuration so that a resize does not alter them.
      if (game && (game->screenWidth != size.width || game->screenHeight != size.height))
        game->SetAllVideoOptions(size.width, size.height, false, false, false, false,
                                 config->GetVariableValue_Int(video, NHashedString("FXAA")),
                                 config->GetVariableValue_Int(video, NHashedString("Tate")));
      CloseEverything();
      // Every size goes through the case list from the start, and NextCaseAtSize skips what does
      // not apply.
      s.next = 0;
      s.waited = 0;
      s.phase = RunState::Phase::Open;
      break;
    }
    case RunState::Phase::Open:
      if (!NextCaseAtSize(s)) {
        ++s.size;
        s.phase = RunState::Phase::Resize;
        break;
      }
      // A frame at rest with nothing open, then the case's screen.
      if (!MenusAtRest() || NMenuMgr::GetInstance()->TopMenu()) {
        CloseEverything();
        break;
      }
      if (s.cases[s.next].open) s.cases[s.next].open();
      s.waited = 0;
      s.step = 0;
      s.phase = RunState::Phase::Settle;
      break;
    case RunState::Phase::Settle: {
      ScreenCase& c = s.cases[s.next];
      // Counting comes before the test, so a case with frames 3 goes on at its third frame here at
      // the earliest, and later if a menu is still moving.
      if (++s.waited < c.frames || !MenusAtRest()) break;
      if (s.step < c.then.size()) {
        c.then[s.step++]();
        // Each follow-up step gets a full wait of its own, and one step at most is taken per
        // frame.
        s.waited = 0;
        break;
      }
      // Taken before any drawing of this screen, as the queues hold its texts only until then.
      Capture capture = CaptureFrame();
      const Size size = s.sizes[s.size];
      capture.screen = ScreenLayoutRun::Key(c.name, size);
      // The case may complete the capture here, with covers or with the line distances of its
      // panels, none of which CaptureFrame fills in.
      if (c.amend) c.amend(capture);
      // Copied after amend and before the move, since the capture's own strings cannot be relied
      // on once it is moved away.
      const std::string key = capture.screen;
      s.captures[key] = std::move(capture);
      const bool readsInk = !c.inkLayers.empty();
      if ((s.shot || readsInk) && s.draw) {
        // Presenting first leaves this frame in the back buffer to be read.
        s.draw(true);
        std::map<std::string, Picture> withTexts;
        // Read before the second drawing below replaces the frame in the back buffer and the
        // targets.
        for (const std::string& layer : c.inkLayers) withTexts[layer] = ReadLayer(layer);
        if (s.shot) s.shot(key);
        if (readsInk) {
          // Drawing emptied the texts' queues: the same frame again, without them.
          s.draw(true);
          for (const std::string& layer : c.inkLayers)
            s.captures[key].ink[layer] = InkBetween(withTexts[layer], ReadLayer(layer));
        }
      }
      // Moving the selection about changes what the menu shows: after the
      // frame has been taken.
      s.captures[key].unreachable = UnreachableRows();
      // The case undoes its own set-up first; whatever is still open is then closed in the common
      // way.
      if (c.close) c.close();
      CloseEverything();
      ++s.next;
      s.phase = RunState::Phase::Open;
      break;
    }
    case RunState::Phase::Done:
      break;
  }
  // Between the first resize and the end, frames are not drawn unless a shot or ink is wanted, so
  // undrawn images have to be dropped by hand.
  if (s.phase == RunState::Phase::WaitReady || s.phase == RunState::Phase::Done) {
    if (s.draw) s.draw(presentFirst);
  } else {
    ForgetUndrawnImages();
  }
}

}  // namespace

// The live map of the run, which fills up as frames go by; read it once Finished is true to have
// every case.
std::map<std::string, Capture>& ScreenLayoutRun::Captures() { return State().captures; }

// The name "Pause" at 1280 by 720 gives "Pause @ 1280x720". Two cases with the same name and size
// would share one entry.
std::string ScreenLayoutRun::Key(const std::string& name, Size size) {
  return name + " @ " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Null when that screen was not captured at that size. The pointer stays good while later captures
// are added, as a map does not move its entries.
const Capture* ScreenLayoutRun::Find(const std::string& name, Size size) {
  const auto found = Captures().find(Key(name, size));
  return found == Captures().end() ? nullptr : &found->second;
}

void ScreenLayoutRun::Install(std::vector<ScreenCase> cases, std::vector<Size> sizes,
                              std::function<bool()> ready) {
  RunState& s = State();
  s.cases = std::move(cases);
  // Copied before the sizes are moved and extended below. Sizes that only single cases name are
  // added at the end, each once.
  s.runSizes = sizes;
  s.sizes = std::move(sizes);
  for (const ScreenCase& c : s.cases)
    for (Size size : c.sizes)
      if (!Lists(s.sizes, size)) s.sizes.push_back(size);
  s.ready = std::move(ready);
  // Skipped when Frame is already in place; otherwise a second Install would store Frame as its
  // own drawing and it would call itself without end.
  if (NAppServices::RenderFrame != &Frame) s.draw = NAppServices::RenderFrame;
  NAppServices::RenderFrame = &Frame;
}

// Set this before the first capture: screens already taken are not drawn again for it.
void ScreenLayoutRun::DrawCaptures(std::function<void(const std::string& key)> shot) {
  State().shot = std::move(shot);
}

int ScreenLayoutRun::Frames() { return State().frames; }

bool ScreenLayoutRun::Finished() { return State().finished; }

}  // namespace layout_test
