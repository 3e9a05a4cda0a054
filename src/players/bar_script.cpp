/*
 * Writes the control bar's script through the script builder. DefineBar stores the bar's state and
 * three functions through the caller's BarAssign, and DrawPart emits the drawing calls for one
 * part. Positions are script expressions on the bar's member w, so layout(width) redraws every
 * layer for the width it is given, while setProgress redraws only the played part and moves the
 * knob. layout ends by calling setPlaying and setProgress with the stored state, so a redraw keeps
 * the glyph and the progress shown before.
 */
#include "players/bar_script.h"

#include <numbers>
#include <vector>

#include "players/figures.h"

namespace clipray::players {

namespace {

// Drawing calls on a clip, for TraceFigure.
class ScriptPen {
 public:
  ScriptPen(Code& code, Expr clip) : code_(code), clip_(std::move(clip)) {}
  // Each call becomes a script statement on the clip; nothing is drawn now.
  void MoveTo(const Expr& x, const Expr& y) { code_.Eval(Call(clip_, "moveTo", {x, y})); }
  void LineTo(const Expr& x, const Expr& y) { code_.Eval(Call(clip_, "lineTo", {x, y})); }
  void CurveTo(const Expr& cx, const Expr& cy, const Expr& x, const Expr& y) {
    code_.Eval(Call(clip_, "curveTo", {cx, cy, x, y}));
  }

 private:
  Code& code_;
  Expr clip_;
};

Expr AnchorExpr(const Anchor& anchor, const Expr& width) {
  // An anchor from the right counts back from the width: at 10 on a bar 300 wide, it gives 290.
  return anchor.fromRight ? width - Num(anchor.at) : Num(anchor.at);
}

// Layers of the bar, bottom to top, with their clip names.
struct Layer {
  Role role;
  const char* clip;
};

// Each layer gets its own clip at depths 1 to 8 in this order, so later entries are drawn above
// earlier ones.
constexpr Layer kLayers[] = {
    {Role::kBack, "back"},
    {Role::kTrack, "track"},
    {Role::kPlayed, "played"},
    {Role::kKnob, "knob"},
    {Role::kButton, "button"},
    {Role::kPlayGlyph, "playGlyph"},
    {Role::kPauseGlyph, "pauseGlyph"},
    {Role::kFront, "front"},
};

std::vector<const Part*> PartsOf(const Look& look, Role role) {
  std::vector<const Part*> parts;
  for (const Part& part : look.parts) {
    if (part.role == role) parts.push_back(&part);
  }
  return parts;
}

// The played fraction of a click at the bar's mouse position, 0 to 1.
Expr ClickFraction(const Look& look, const Expr& bar) {
  Expr width = Member(bar, "w");
  Expr start = AnchorExpr(look.trackStart, width);
  Expr end = AnchorExpr(look.trackEnd, width);
  // With the track from 10 to width-10 on a bar 300 wide, a click at x 150 gives (150-10)/(290-10)
  // = 0.5.
  return (Member(bar, "_xmouse") - start) / (end - start);
}

}  // namespace

void DrawPart(Code& code, const Expr& clip, const Part& part, const Expr& x1, const Expr& x2) {
  // The edges are stored in locals so each edge expression is written once and the figure refers
  // to x1 and x2.
  code.Local("x1", x1);
  code.Local("x2", x2);
  Expr left = Var("x1");
  Expr right = Var("x2");
  if (part.lineWidth > 0) {
    code.Eval(Call(clip, "lineStyle", {Num(part.lineWidth), Num(part.lineColor), Num(100)}));
  } else {
    // lineStyle without arguments draws no outline.
    code.Eval(Call(clip, "lineStyle", {}));
  }
  if (part.fill.top == part.fill.bottom) {
    code.Eval(Call(clip, "beginFill", {Num(part.fill.top), Num(part.fill.alpha)}));
  } else {
    // The box matrix with r of pi/2 turns the gradient so it runs downward, from the part's top
    // colour to its bottom colour, over the part's own height.
    Expr box = Object({{"matrixType", Str("box")},
                       {"x", left},
                       {"y", Num(part.top)},
                       {"w", right - left},
                       {"h", Num(part.bottom - part.top)},
                       {"r", Num(std::numbers::pi / 2)}});
    code.Eval(Call(
        clip, "beginGradientFill",
        {Str("linear"), Array({Num(part.fill.top), Num(part.fill.bottom)}),
         Array({Num(part.fill.alpha), Num(part.fill.alpha)}), Array({Num(0), Num(255)}), box}));
  }
  ScriptPen pen(code, clip);
  TraceFigure(part.figure, left, part.top, right, part.bottom, part.radius, pen);
  code.Eval(Call(clip, "endFill", {}));
}

void DefineBar(Code& code, const Look& look, const BarAssign& assign) {
  assign(code, "barHeight", Num(look.height));
  assign(code, "w", Num(look.minWidth));
  assign(code, "playing", Bool(false));
  assign(code, "fraction", Num(0));

  const Expr bar = This();
  const Expr width = Member(bar, "w");
  const Expr trackStart = AnchorExpr(look.trackStart, width);
  const Expr trackEnd = AnchorExpr(look.trackEnd, width);

  assign(code, "layout", Function({"width"}, [&](Code& body) {
           // w is set first, so every anchor expression built on the bar's w uses the new width.
           body.SetMember(bar, "w", Var("width"));
           int depth = 1;
           for (const Layer& layer : kLayers) {
             body.Local("m", Call(bar, "createEmptyMovieClip", {Str(layer.clip), Num(depth++)}));
             Expr clip = Var("m");
             // The played part and the knob are drawn by setProgress.
             if (layer.role == Role::kPlayed) continue;
             for (const Part* part : PartsOf(look, layer.role)) {
               // The knob is drawn at its own offsets around x 0; setProgress then moves the whole
               // clip to the played end.
               if (layer.role == Role::kKnob) {
                 DrawPart(body, clip, *part, Num(part->left.at), Num(part->right.at));
               } else {
                 DrawPart(body, clip, *part, AnchorExpr(part->left, Var("width")),
                          AnchorExpr(part->right, Var("width")));
               }
             }
             if (layer.role == Role::kButton) {
               body.SetMember(clip, "onRelease", Function({}, [](Code& click) {
                                // This is the button clip; its parent is the bar, and the bar's
                                // parent is the player.
                                click.Eval(Call(Member(Member(This(), "_parent"), "_parent"),
                                                "barToggle", {}));
                              }));
             }
             if (layer.role == Role::kTrack) {
               body.SetMember(clip, "onRelease", Function({}, [&look](Code& click) {
                                click.Local("b", Member(This(), "_parent"));
                                click.Eval(Call(Member(Var("b"), "_parent"), "barSeek",
                                                {ClickFraction(look, Var("b"))}));
                              }));
             }
           }
           // The clips were made anew, so the glyph visibility and the played part are restored
           // from the stored state.
           body.Eval(Call(bar, "setPlaying", {Member(bar, "playing")}));
           body.Eval(Call(bar, "setProgress", {Member(bar, "fraction")}));
         }));

  assign(code, "setPlaying", Function({"playing"}, [&](Code& body) {
           body.SetMember(bar, "playing", Var("playing"));
           body.SetMember(Member(bar, "playGlyph"), "_visible", !Var("playing"));
           body.SetMember(Member(bar, "pauseGlyph"), "_visible", Var("playing"));
         }));

  assign(code, "setProgress", Function({"fraction"}, [&](Code& body) {
           body.SetMember(bar, "fraction", Var("fraction"));
           body.Local("p", Member(bar, "played"));
           body.Eval(Call(Var("p"), "clear", {}));
           // A track from 10 to 290 at fraction 0.25 ends at 10 + 280 × 0.25 = 80.
           body.Local("end", trackStart + (trackEnd - trackStart) * Var("fraction"));
           for (const Part* part : PartsOf(look, Role::kPlayed)) {
             DrawPart(body, Var("p"), *part, trackStart, Var("end"));
           }
           body.SetMember(Member(bar, "knob"), "_x", Var("end"));
         }));
}

}  // namespace clipray::players
