/*
 * Supplies a fixed list of script type paths, grouped by purpose. It only returns strings: nothing
 * here checks that a path names a registered type, so a misspelt entry goes unnoticed at this
 * point.
 */
#include "src/lua/UiKitGenConfig.h"

const std::vector<std::string>& UiKitGenConfig::LuaCallHost() {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const std::vector<std::string> types = {
      // events and dispatch
      "toolkit.EventContext", "toolkit.EventDispatcher", "toolkit.EventListener", "toolkit.InputEvent",
      // display objects and stage
      "toolkit.DisplayObject", "toolkit.Container", "toolkit.Stage", "toolkit.Controller",
      // widgets
      "engine.GObject", "toolkit.Graph", "toolkit.Group", "toolkit.Image", "engine.GLoader", "toolkit.MovieClip",
      "toolkit.TextField", "toolkit.RichTextField", "toolkit.TextInput", "toolkit.Component", "toolkit.Label",
      "toolkit.Button", "toolkit.ComboBox", "toolkit.ProgressBar", "toolkit.Slider", "toolkit.ScrollBar",
      "toolkit.ScrollPane", "toolkit.List", "toolkit.Loader3D", "toolkit.Tree", "toolkit.TreeNode",
      "engine.GRoot",
      // packages, windows, pool, relations, timers
      "engine.UIPackage", "toolkit.Window", "toolkit.PopupMenu", "toolkit.ObjectPool", "toolkit.Relations",
      "toolkit.RelationType", "toolkit.Timers", "toolkit.Transition",
      // tweens
      "toolkit.Tween", "toolkit.Tweener", "toolkit.EaseType", "toolkit.TweenValue",
      "engine.Texture2D",
  };
  return types;
}
