#pragma once
// The layout check of the screens a player meets: what a frame would draw of
// text, measured from the text drawing's own layout rather than from pixels,
// and checked against the picture and the panels behind it.
//
// A capture is taken at the moment a frame would be drawn, when every text of
// the frame is queued on its font: each queued string is laid out as drawing
// lays it out (NFont::LayOutQueued: the glyph cells and inline images), the
// glyph-set images drawn on their own are taken from their sets, and the
// visible panels (the top menu's underlays, and any a case adds) are read.
// Everything is mapped through its material's screen mapping into the
// picture of the render target its render group is drawn into (the window's
// final picture for the menus and the console, the game's own frame for the
// HUD), in that picture's pixels.
//
// The rules, per layer (render target):
// - every text lies inside the picture's safe area, the picture inset by a
//   share of its size on each side;
// - when the layer shows panels, every text drawn over them lies inside the
//   panel it belongs to: the smallest panel holding the middle of the text
//   (a text drawn before the panels, such as the HUD under a menu, belongs
//   to none);
// - no two texts overlap: their glyph cells and images share no area (a
//   text's shadow counts for the picture and the panel only, and pictures
//   without characters may lie on each other);
// - no text lies on what the case says must stay uncovered;
// - every panel lies inside its picture, and the lines of text on a panel
//   that asks for it keep a gap between them: between their glyph cells,
//   or between what they drew, read back from the drawn picture;
// - the top menu's highlight bands (the quads behind its widgets that glow
//   in their state colours) lie behind something the widget shows, inside
//   the panel holding their middles, and reach no other widget's text;
// - every row of the top menu a player can choose is reached from its first
//   selection with the arrows and the pad: up and down, and left and right
//   where they move the selection (on sliders and spinners they change the
//   value instead). Tab's "next" does not count: a pad has no such key.
//
// Running the program: ScreenLayoutRun takes over the frame's drawing seam
// (NAppServices::RenderFrame) and, frame by frame, opens each screen of a
// script at each window size, waits until the menus are at rest, captures,
// and goes on; the frames in between are not drawn (a capture needs none of
// the GPU's work), but for a case that reads what its texts drew: its
// captured frame is drawn with the texts and again without them, and the
// pixels that differ in the layers it names are the texts' own. See
// ScreenLayout_gl_test.cpp in tests/game/menus.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/ui/NMenuButton.h"

class NMaterialInterface;

namespace layout_test {

// A box in a layer's picture pixels, x to the right, y downwards.
struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  bool Empty() const { return !(right > left) || !(bottom > top); }
  // Grown to hold other as well.
  void Join(const Rect& other);
  // Other lies inside this box, up to tolerance pixels over its edges.
  bool Holds(const Rect& other, float tolerance) const;
  // The two boxes share an area wider and higher than tolerance.
  bool Overlaps(const Rect& other, float tolerance) const;
  std::string Describe() const;
};

// One text as the frame would draw it: one queued string with its shadow.
struct Text {
  std::string text;  // the characters, each inline image written as "[img]"
  std::string layer;
  int order = 0;            // of its render group among the drawn groups
  Rect box;                 // every quad, the shadow's included
  std::vector<Rect> quads;  // the string's glyph cells and images
  // Pictures only (a slider's bar, its knob): such texts may lie on each
  // other, as a knob lies on its bar.
  bool imagesOnly = false;
};

struct Panel {
  std::string name;
  std::string layer;
  int order = 0;  // of its render group among the drawn groups
  Rect box;
  // Pixels kept clear between the glyph cells of one line on the panel and
  // those of the next below it, for a font that fills its whole line (a
  // text's shadow takes the first row).
  float lineGap = 0;
  // Pixels kept clear between what one line of text on the panel drew and
  // what the next line below it drew, where the two drew above each other
  // (the case reads its layer's picture back, ScreenCase::inkLayers).
  float inkGap = 0;
};

// What the texts drew in one layer: its picture read back with the frame's
// texts and again without them; a pixel is drawn where the two differ.
struct Ink {
  int width = 0, height = 0;
  std::vector<uint8_t> drawn;  // row by row from the top; 1 where the texts drew
  // The box of the drawn pixels whose middles lie inside box; empty when
  // there are none.
  Rect Within(const Rect& box) const;
};

// A widget's highlight band, as the top menu draws it behind the widget.
struct Band {
  std::string text;  // the widget's caption (a slider's name), as a Text writes it
  std::string layer;
  int order = 0;  // of its render group among the drawn groups
  Rect box;       // the band
  Rect widget;    // the widget's own box, which its texts fill
};

// A render target's picture: its name ("window" for the back buffer) and size.
struct Layer {
  std::string name;
  float width = 0, height = 0;
};

struct Capture {
  std::string screen;  // the case's name and the window size
  std::vector<Text> texts;
  std::vector<Panel> panels;
  // What no text may be drawn over (a room's walls and ledges); a case adds
  // them.
  std::vector<Panel> covers;
  std::vector<Band> bands;
  std::map<std::string, Layer> layers;
  // The menus' 1024 x 768 space as the top menu's panels are drawn into
  // their layer (empty without a panel).
  Rect menuSpace;
  // The top menu's rows a player can choose but not reach with the arrows
  // and the pad from its first selection, each named by its caption.
  std::vector<std::string> unreachable;
  // What the texts drew, by layer, for the layers the case reads back.
  std::map<std::string, Ink> ink;

  // The texts holding the fragment.
  std::vector<const Text*> Find(const std::string& fragment) const;
  std::string List() const;
};

struct Rules {
  // The share of the picture's width and height kept clear on each side
  // (the broadcast action-safe margin), and other shares for named layers.
  float safeMargin = 0.035f;
  std::map<std::string, float> layerMargins;
  // Pixels by which boxes may touch or run over without counting.
  float tolerance = 0.5f;
  // Further pixels of height by which two texts' line cells may share rows
  // without counting as overlapping: a font whose line is taller than its
  // letters keeps clear rows above and below them, which lines set closer
  // than a line apart share while their letters do not meet. A highlight
  // band, a line high, may reach half as far into a text's line.
  float lineOverlap = 0.0f;
  // Layers whose texts need no panel.
  std::vector<std::string> layersWithoutPanels;
};

// What the frame now queued would draw. Call it where the frame is about to
// be drawn (the harness does).
Capture CaptureFrame();
// The top menu's rows that cannot be reached (see Capture::unreachable). It
// moves the selection through the menu's own navigation and puts it back:
// the harness calls it once the frame is captured and drawn.
std::vector<std::string> UnreachableRows();

// The box of a menu-space rectangle drawn with the given material (a menu
// variant of the HUD material), in its layer's pixels. For cases that add
// panels of their own.
Rect MapMenuBox(NMaterialInterface* material, const NMenuBounds& bounds);
// The layer a render group draws into ("" when no visible pass draws it).
std::string LayerOfGroup(NHashedString group);

// Every broken rule, one readable line each; empty when the screen is fine.
std::vector<std::string> Problems(const Capture& capture, const Rules& rules = Rules());

// ---- Running the program through a script of screens ----

struct Size {
  int width = 0, height = 0;
};

struct ScreenCase {
  std::string name;
  // Opens the screen, called once on a frame at rest with no menu open and
  // the console closed.
  std::function<void()> open;
  // Frames to run after open before the capture, at least; the capture also
  // waits for the menus to come to rest.
  int frames = 4;
  // Further steps, each on a frame after the one before once the menus are
  // at rest (a button of the opened menu pressed, say).
  std::vector<std::function<void()>> then;
  // Adds what the capture cannot find itself (panels drawn by the game);
  // called on the captured frame.
  std::function<void(Capture&)> amend;
  // Run after the capture, before the menus are closed for the next case.
  std::function<void()> close;
  // The layers (render targets, or "window") whose pictures are read back
  // for what the texts drew (Capture::ink).
  std::vector<std::string> inkLayers;
  // The window sizes the case is opened at, in place of the run's own.
  std::vector<Size> sizes;
};

class ScreenLayoutRun {
 public:
  // The captures, by "<case> @ <width>x<height>".
  static std::map<std::string, Capture>& Captures();
  static std::string Key(const std::string& name, Size size);
  // The capture of a case at a size, or null when the run made none.
  static const Capture* Find(const std::string& name, Size size);

  // Takes over the drawing seam: from the frame on which ready() first holds,
  // runs every case at each of its sizes (those of the run unless it names
  // its own), then asks the program to quit. Call it from the game's
  // preinit, after the services are installed.
  static void Install(std::vector<ScreenCase> cases, std::vector<Size> sizes, std::function<bool()> ready);
  // Draws each captured frame after all and hands its key to shot, which
  // may read the picture back (for looking at the screens; off by default).
  static void DrawCaptures(std::function<void(const std::string& key)> shot);
  // How many frames the run took, for the test's messages.
  static int Frames();
  // The run finished every case.
  static bool Finished();
};

}  // namespace layout_test
