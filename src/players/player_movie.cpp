/*
 * Writes the player movie and each skin movie as one-frame SWFs carrying generated ActionScript.
 * PlayerScript sets up a NetStream feeding the placed video, clips for the poster, play overlay,
 * click catcher, message and bar, and timeline functions such as layoutAll, start, barToggle and
 * barSeek that share state variables kept on the player's timeline. The bar is either a skin
 * loaded from the page's skin value or the plain bar that DefineBar builds. While a skin is
 * loading, skinPending holds back the calls that drive the bar, and onEnterFrame handles layout,
 * load timeouts and progress on each frame.
 */
#include "players/player_movie.h"

#include <memory>

#include "players/bar_script.h"
#include "players/one_frame_movie.h"
#include "players/script_builder.h"
#include "swf/format/control_tags.h"
#include "swf/format/media_tags.h"

namespace clipray::players {

namespace {

// The player's frame: a 320 x 240 picture over the plain bar; pages size it as they like.
constexpr int kFrameWidth = 320;
// 260 is the 240-pixel picture plus the plain bar's 20 pixels, so the video tag below comes out
// 320 by 240.
constexpr int kFrameHeight = 260;
// The skin movies use this rate as well; at 25 frames a second, onEnterFrame runs about every 40
// ms.
constexpr double kFrameRate = 25;

// Depths of the player's own clips, above the video on the timeline.
constexpr int kPosterDepth = 10;
constexpr int kOverlayDepth = 11;
// The click catcher lies over the poster and overlay, so a click anywhere on the picture reaches
// its onRelease; the bar, at a higher depth, is not covered by it.
constexpr int kScreenDepth = 12;
constexpr int kMessageDepth = 13;
constexpr int kBarDepth = 14;

const Expr kRoot = Var("_root");

// True for a value a page actually gave: neither missing nor empty.
Expr Given(const std::string& name) {
  // Both checks are needed: a value the page leaves out is undefined, and one written with nothing
  // after the equals sign is the empty string.
  return !Equals(Var(name), Undefined()) && !Equals(Var(name), Str(""));
}

// A skin or picture is code or may carry code, so it is loaded only from the player's own site:
// no scheme, no network path, no backslash.
Expr SameSite(const std::string& name) {
  Expr text = Var(name);
  // A relative path such as "skins/skin1.swf" passes all three tests. Text holding a colon (a
  // scheme or drive letter) fails the first, and text starting with two slashes fails the last.
  return Equals(Call(text, "indexOf", {Str(":")}), Num(-1)) &&
         Equals(Call(text, "indexOf", {Str("\\")}), Num(-1)) &&
         !Equals(Call(text, "substr", {Num(0), Num(2)}), Str("//"));
}

void Rectangle(Code& code, const Expr& clip, const Expr& color, const Expr& alpha,
               const Expr& width, const Expr& height) {
  // Clearing first makes each layout redraw the fill instead of stacking a new one on the old; the
  // path runs from the clip's own origin.
  code.Eval(Call(clip, "clear", {}));
  code.Eval(Call(clip, "beginFill", {color, alpha}));
  code.Eval(Call(clip, "moveTo", {Num(0), Num(0)}));
  code.Eval(Call(clip, "lineTo", {width, Num(0)}));
  code.Eval(Call(clip, "lineTo", {width, height}));
  code.Eval(Call(clip, "lineTo", {Num(0), height}));
  code.Eval(Call(clip, "lineTo", {Num(0), Num(0)}));
  code.Eval(Call(clip, "endFill", {}));
}

void PlayerScript(Code& code, const Look& plainBar) {
  // With noScale and top-left alignment, Stage.width and Stage.height give the real display size,
  // and layoutAll uses it to place everything itself.
  code.SetMember(Var("Stage"), "scaleMode", Str("noScale"));
  code.SetMember(Var("Stage"), "align", Str("TL"));

  // Every variable the functions below change lives on the player's timeline.
  code.Set("state", Str("idle"));
  // Zero means not known yet. fitBox falls back to the whole area for a zero video size, and the
  // poster and progress checks wait for non-zero values.
  for (const char* name : {"duration", "videoW", "videoH", "posterW", "posterH", "startTime",
                           "skinStart", "stageW", "stageH", "areaH", "barHeight"}) {
    code.Set(name, Num(0));
  }
  code.Set("gotData", Bool(false));
  code.Set("skinPending", Bool(false));
  code.Set("bar", Null());
  // screencolor is read as hex text, so "336699" gives 0x336699; a missing or malformed value
  // makes parseInt return NaN, and the colour falls back to black.
  code.Set("back", CallFunction("parseInt", {Var("screencolor"), Num(16)}));
  code.If(CallFunction("isNaN", {Var("back")}), [](Code& c) { c.Set("back", Num(0)); });

  code.Set("nc", New("NetConnection"));
  // Connecting to null is the progressive mode, in which ns.play takes a file path directly.
  code.Eval(Call(Var("nc"), "connect", {Null()}));
  code.Set("ns", New("NetStream", {Var("nc")}));
  code.Eval(Call(Var("video"), "attachVideo", {Var("ns")}));
  code.SetMember(Var("video"), "smoothing", Bool(true));

  // fitBox(clip, width, height): the largest size of that shape in the picture area, centred.
  code.Set(
      "fitBox", Function({"clip", "w", "h"}, [](Code& c) {
        // The negated tests also catch undefined or NaN, so a size not yet known from metadata
        // fills the whole picture area.
        c.If(!(Var("w") > Num(0)) || !(Var("h") > Num(0)), [](Code& d) {
          d.Local("w", Var("stageW"));
          d.Local("h", Var("areaH"));
        });
        // The smaller ratio keeps the shape inside the area. A 640 by 360 video in a 320 by 240
        // area gives s = min(0.5, 0.667) = 0.5, so it is drawn 320 by 180 at y = 30.
        c.Local("s", Call(Var("Math"), "min", {Var("stageW") / Var("w"), Var("areaH") / Var("h")}));
        c.SetMember(Var("clip"), "_width", Var("w") * Var("s"));
        c.SetMember(Var("clip"), "_height", Var("h") * Var("s"));
        c.SetMember(Var("clip"), "_x", (Var("stageW") - Var("w") * Var("s")) / Num(2));
        c.SetMember(Var("clip"), "_y", (Var("areaH") - Var("h") * Var("s")) / Num(2));
      }));

  code.Set("layoutAll", Function({}, [](Code& c) {
             c.Set("stageW", Member(Var("Stage"), "width"));
             c.Set("stageH", Member(Var("Stage"), "height"));
             // The clamp at zero keeps a stage shorter than the bar from giving a negative picture
             // area.
             c.Set("areaH", Call(Var("Math"), "max", {Num(0), Var("stageH") - Var("barHeight")}));
             Rectangle(c, kRoot, Var("back"), Num(100), Var("stageW"), Var("stageH"));
             // The screen clip gets an invisible fill (alpha 0) over the picture area only, so it
             // catches clicks there without hiding the video; _root's own fill paints the screen
             // colour behind everything.
             Rectangle(c, Var("screen"), Num(0), Num(0), Var("stageW"), Var("areaH"));
             c.Eval(CallFunction("fitBox", {Var("video"), Var("videoW"), Var("videoH")}));
             c.If(Var("posterW") > Num(0), [](Code& d) {
               d.Eval(CallFunction("fitBox", {Var("poster"), Var("posterW"), Var("posterH")}));
             });
             // The overlay is drawn around its own origin, so putting that origin at the area's
             // centre centres the play symbol.
             c.SetMember(Var("overlay"), "_x", Var("stageW") / Num(2));
             c.SetMember(Var("overlay"), "_y", Var("areaH") / Num(2));
             c.SetMember(Var("msg"), "_width", Var("stageW"));
             // The field is 24 pixels high, so moving it 12 above the middle centres it.
             c.SetMember(Var("msg"), "_y", Var("areaH") / Num(2) - Num(12));
             // A skin still loading has no layout or setPlaying yet, so the bar is only driven
             // once skinPending is false.
             c.If(!Var("skinPending"), [](Code& d) {
               d.SetMember(Var("bar"), "_y", Var("areaH"));
               d.Eval(Call(Var("bar"), "layout", {Var("stageW")}));
               d.Eval(Call(Var("bar"), "setPlaying", {Equals(Var("state"), Str("playing"))}));
             });
           }));

  code.Set("installPlainBar", Function({}, [&plainBar](Code& c) {
             // Each time it runs, a new bar clip is created at kBarDepth.
             c.Set("bar", Call(kRoot, "createEmptyMovieClip", {Str("bar"), Num(kBarDepth)}));
             // The setter writes each definition onto the bar clip, so the plain bar carries the
             // same members a skin defines on its own timeline. Its barHeight is then read back
             // for layout.
             DefineBar(c, plainBar, [](Code& d, const std::string& name, const Expr& value) {
               d.SetMember(Var("bar"), name, value);
             });
             c.Set("barHeight", Member(Var("bar"), "barHeight"));
           }));

  code.Set("showIdle", Function({}, [](Code& c) {
             c.Set("state", Str("idle"));
             c.SetMember(Var("poster"), "_visible", Bool(true));
             c.If(!Var("skinPending"),
                  [](Code& d) { d.Eval(Call(Var("bar"), "setPlaying", {Bool(false)})); });
           }));

  // Returns to idle with the poster and puts the "Video not found" message in place of the play
  // overlay.
  code.Set("notFound", Function({}, [](Code& c) {
             c.Eval(Call(Var("ns"), "close", {}));
             c.Eval(CallFunction("showIdle"));
             c.SetMember(Var("overlay"), "_visible", Bool(false));
             c.SetMember(Var("msg"), "_visible", Bool(true));
           }));

  // Unlike notFound, this leaves the play overlay visible to offer a replay, and moves the
  // progress back to zero.
  code.Set("finish", Function({}, [](Code& c) {
             c.Eval(CallFunction("showIdle"));
             c.SetMember(Var("overlay"), "_visible", Bool(true));
             c.If(!Var("skinPending"),
                  [](Code& d) { d.Eval(Call(Var("bar"), "setProgress", {Num(0)})); });
           }));

  code.Set("start", Function({}, [](Code& c) {
             // Without a file there is nothing to play, so it reports not found and returns before
             // any state changes.
             c.If(!Given("file"), [](Code& d) {
               d.Eval(CallFunction("notFound"));
               d.Return(Undefined());
             });
             c.SetMember(Var("overlay"), "_visible", Bool(false));
             c.SetMember(Var("poster"), "_visible", Bool(false));
             c.SetMember(Var("msg"), "_visible", Bool(false));
             c.Set("gotData", Bool(false));
             // startTime starts the clock that onEnterFrame uses to give up when no data arrives.
             c.Set("startTime", Time());
             c.Set("state", Str("playing"));
             c.Eval(Call(Var("ns"), "play", {Var("file")}));
           }));

  code.Set("barToggle", Function({}, [](Code& c) {
             // playing goes to paused, paused resumes from the same place, and idle starts from
             // the beginning; afterwards the bar is told the new state.
             c.If(
                 Equals(Var("state"), Str("playing")),
                 [](Code& d) {
                   d.Eval(Call(Var("ns"), "pause", {Bool(true)}));
                   d.Set("state", Str("paused"));
                 },
                 [](Code& d) {
                   d.If(
                       Equals(Var("state"), Str("paused")),
                       [](Code& e) {
                         e.Eval(Call(Var("ns"), "pause", {Bool(false)}));
                         e.Set("state", Str("playing"));
                       },
                       [](Code& e) { e.Eval(CallFunction("start")); });
                 });
             c.If(!Var("skinPending"), [](Code& d) {
               d.Eval(Call(Var("bar"), "setPlaying", {Equals(Var("state"), Str("playing"))}));
             });
           }));

  code.Set("barSeek", Function({"fraction"}, [](Code& c) {
             // A seek needs a stream in use and a known duration. The fraction is clamped to 0..1,
             // so 0.25 of a 120-second video seeks to 30 s, and 1.4 seeks to 120 s.
             c.If(!Equals(Var("state"), Str("idle")) && Var("duration") > Num(0), [](Code& d) {
               d.Local("f", Call(Var("Math"), "max",
                                 {Num(0), Call(Var("Math"), "min", {Num(1), Var("fraction")})}));
               d.Eval(Call(Var("ns"), "seek", {Var("f") * Var("duration")}));
             });
           }));

  code.SetMember(Var("ns"), "onStatus", Function({"info"}, [](Code& c) {
                   Expr status = Member(Var("info"), "code");
                   c.If(Equals(status, Str("NetStream.Play.Stop")),
                        [](Code& d) { d.Eval(CallFunction("finish")); });
                   c.If(Equals(status, Str("NetStream.Play.StreamNotFound")),
                        [](Code& d) { d.Eval(CallFunction("notFound")); });
                   // A full buffer counts as data arriving, which stops the not-found timer in
                   // onEnterFrame.
                   c.If(Equals(status, Str("NetStream.Buffer.Full")),
                        [](Code& d) { d.Set("gotData", Bool(true)); });
                 }));

  code.SetMember(Var("ns"), "onMetaData", Function({"info"}, [](Code& c) {
                   // Metadata supplies the duration that barSeek and progress need and the size
                   // fitBox uses; a new layout applies them at once.
                   c.Set("gotData", Bool(true));
                   c.Set("duration", Member(Var("info"), "duration"));
                   c.Set("videoW", Member(Var("info"), "width"));
                   c.Set("videoH", Member(Var("info"), "height"));
                   c.Eval(CallFunction("layoutAll"));
                 }));

  // The clips over the video: poster, play symbol, the click catcher, the message, the bar.
  code.Eval(Call(kRoot, "createEmptyMovieClip", {Str("poster"), Num(kPosterDepth)}));
  // The poster picture is only loaded when the page gives a same-site path; without one,
  // poster.img is never created and posterW stays 0.
  code.If(Given("image") && SameSite("image"), [](Code& c) {
    c.Eval(Call(Var("poster"), "createEmptyMovieClip", {Str("img"), Num(1)}));
    c.Eval(Call(Member(Var("poster"), "img"), "loadMovie", {Var("image")}));
  });

  code.Eval(Call(kRoot, "createEmptyMovieClip", {Str("overlay"), Num(kOverlayDepth)}));
  // Both parts are drawn around the origin: a 52-pixel translucent black disc with a white ring,
  // and a white triangle reaching 8 left and 13 right of centre.
  DrawPart(code, Var("overlay"),
           FixedPart(Figure::kEllipse, -26, 26, -26, 26, Solid(0x000000, 55), 2, 0xFFFFFF),
           Num(-26), Num(26));
  DrawPart(code, Var("overlay"), FixedPart(Figure::kTriangle, -8, 13, -13, 13, Solid(0xFFFFFF)),
           Num(-8), Num(13));

  code.Eval(Call(kRoot, "createEmptyMovieClip", {Str("screen"), Num(kScreenDepth)}));
  code.SetMember(Var("screen"), "onRelease",
                 Function({}, [](Code& c) { c.Eval(CallFunction("barToggle")); }));

  // Created at the frame's width; layoutAll later stretches it to the stage width and sets its
  // height position.
  code.Eval(Call(kRoot, "createTextField",
                 {Str("msg"), Num(kMessageDepth), Num(0), Num(0), Num(kFrameWidth), Num(24)}));
  code.Set("format", New("TextFormat"));
  code.SetMember(Var("format"), "font", Str("_sans"));
  code.SetMember(Var("format"), "size", Num(15));
  code.SetMember(Var("format"), "bold", Bool(true));
  code.SetMember(Var("format"), "color", Num(0xFFFFFF));
  code.SetMember(Var("format"), "align", Str("center"));
  code.Eval(Call(Var("msg"), "setNewTextFormat", {Var("format")}));
  code.SetMember(Var("msg"), "selectable", Bool(false));
  code.SetMember(Var("msg"), "text", Str("Video not found"));
  code.SetMember(Var("msg"), "_visible", Bool(false));

  // A skin is loaded into the bar clip. skinPending and skinStart then stay set until onEnterFrame
  // finds the skin's layout function or gives up; otherwise the plain bar is installed at once.
  code.If(
      Given("skin") && SameSite("skin"),
      [](Code& c) {
        c.Set("bar", Call(kRoot, "createEmptyMovieClip", {Str("bar"), Num(kBarDepth)}));
        c.Eval(Call(Var("bar"), "loadMovie", {Var("skin")}));
        c.Set("skinPending", Bool(true));
        c.Set("skinStart", Time());
      },
      [](Code& c) { c.Eval(CallFunction("installPlainBar")); });

  // Every frame: take the skin once it has loaded (or the plain bar when it never does), size
  // the poster once its picture has loaded, follow the stage's size, and watch the stream.
  code.SetMember(
      kRoot, "onEnterFrame", Function({}, [](Code& c) {
        c.If(Var("skinPending"), [](Code& d) {
          // A skin counts as loaded once bar.layout is a function. If that does not happen within
          // kNotFoundMilliseconds, installPlainBar creates a new clip at the same depth, which
          // takes the place of the skin's clip.
          d.If(
              Equals(TypeOf(Member(Var("bar"), "layout")), Str("function")),
              [](Code& e) {
                e.Set("skinPending", Bool(false));
                e.Set("barHeight", Member(Var("bar"), "barHeight"));
                e.Eval(CallFunction("layoutAll"));
              },
              [](Code& e) {
                e.If(Time() - Var("skinStart") > Num(kNotFoundMilliseconds), [](Code& f) {
                  f.Set("skinPending", Bool(false));
                  f.Eval(CallFunction("installPlainBar"));
                  f.Eval(CallFunction("layoutAll"));
                });
              });
        });
        Expr picture = Member(Var("poster"), "img");
        // posterW stays 0 until the loaded picture reports a width, so the poster is sized only
        // once, on the first frame that has one.
        c.If(Equals(Var("posterW"), Num(0)) && Member(picture, "_width") > Num(0),
             [picture](Code& d) {
               d.Set("posterW", Member(picture, "_width"));
               d.Set("posterH", Member(picture, "_height"));
               d.Eval(CallFunction("layoutAll"));
             });
        // Any change in stage size, including the first frame after stageW and stageH start at 0,
        // triggers a new layout.
        c.If(!Equals(Member(Var("Stage"), "width"), Var("stageW")) ||
                 !Equals(Member(Var("Stage"), "height"), Var("stageH")),
             [](Code& d) { d.Eval(CallFunction("layoutAll")); });
        c.If(!Equals(Var("state"), Str("idle")), [](Code& d) {
          // Any loaded bytes or play time count as data. If there are none kNotFoundMilliseconds
          // after start, the file is taken as missing.
          d.If(Member(Var("ns"), "bytesLoaded") > Num(0) || Member(Var("ns"), "time") > Num(0),
               [](Code& e) { e.Set("gotData", Bool(true)); });
          d.If(!Var("gotData") && Time() - Var("startTime") > Num(kNotFoundMilliseconds),
               [](Code& e) { e.Eval(CallFunction("notFound")); });
          d.If(Var("duration") > Num(0) && !Var("skinPending"), [](Code& e) {
            // Math.min keeps the fraction at most 1 even when the stream time passes the duration.
            e.Eval(Call(
                Var("bar"), "setProgress",
                {Call(Var("Math"), "min", {Num(1), Member(Var("ns"), "time") / Var("duration")})}));
          });
        });
      }));

  // With fullscreen=true the movie's menu offers to fill the screen and to come back.
  code.If(Equals(Var("fullscreen"), Str("true")), [](Code& c) {
    c.Set("menu", New("ContextMenu"));
    // Each time it is chosen, the item flips Stage.displayState between fullScreen and normal.
    Expr toggle = Function({}, [](Code& d) {
      Expr state = Member(Var("Stage"), "displayState");
      d.SetMember(Var("Stage"), "displayState",
                  Choose(Equals(state, Str("fullScreen")), Str("normal"), Str("fullScreen")));
    });
    c.Eval(Call(Member(Var("menu"), "customItems"), "push",
                {New("ContextMenuItem", {Str("Full screen"), toggle})}));
    c.SetMember(kRoot, "menu", Var("menu"));
  });

  // An initial layout places every clip before the first frame and, for the plain bar, lays out
  // and sets the bar at once.
  code.Eval(CallFunction("layoutAll"));
  // Playback starts without a click only when autostart is exactly the text "true".
  code.If(Equals(Var("autostart"), Str("true")), [](Code& c) { c.Eval(CallFunction("start")); });
  code.Append<StopAction>();
}

}  // namespace

void WritePlayerMovie(const Look& plainBar, const std::string& path) {
  // The frame is 320 by 260, and pages size the movie as they like.
  OneFrameMovie movie(kFrameWidth, kFrameHeight, kFrameRate, 0x000000);

  auto video = std::make_unique<DefineVideoStreamTag>();
  video->id = 1;
  video->width = kFrameWidth;
  // The frame height minus the plain bar's 20 gives 240, so the video fills the frame above the
  // bar.
  video->height = kFrameHeight - plainBar.height;
  video->smoothing = true;
  movie.Add(std::move(video));

  auto place = std::make_unique<PlaceObject2Tag>();
  place->depth = 1;
  place->SetCharacterId(1);
  // The name "video" is what the script's attachVideo and fitBox refer to.
  place->SetPlacementName("video");
  movie.Add(std::move(place));

  auto actions = std::make_unique<DoActionTag>();
  BuildScript([&plainBar](Code& code) { PlayerScript(code, plainBar); }, actions->Actions());
  movie.Add(std::move(actions));
  movie.Save(path);
}

void WriteSkinMovie(const Look& look, const std::string& path) {
  // The frame is the look's smallest width by its bar height. The script defines the bar's members
  // on the skin's own timeline, and loaded into the player's bar clip, they become that clip's
  // members.
  OneFrameMovie movie(look.minWidth, look.height, kFrameRate, 0x000000);
  auto actions = std::make_unique<DoActionTag>();
  BuildScript(
      [&look](Code& code) {
        DefineBar(code, look,
                  [](Code& c, const std::string& name, const Expr& value) { c.Set(name, value); });
        // Opened on its own, the skin shows itself at its smallest width.
        code.If(Equals(Var("_parent"), Undefined()),
                [](Code& c) { c.Eval(Call(Var("this"), "layout", {Var("w")})); });
        code.Append<StopAction>();
      },
      actions->Actions());
  movie.Add(std::move(actions));
  movie.Save(path);
}

}  // namespace clipray::players
