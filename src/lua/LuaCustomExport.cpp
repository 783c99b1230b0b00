/*
 * Supplies the tweening type names as one constant list, built on the first call and shared by
 * reference afterwards.
 */
#include "src/lua/LuaCustomExport.h"

const std::vector<std::string>& LuaCustomExport::tween_lua_call_cs_list() {
  // Only names are stored, so no tweening header is needed here; "tween.TweenCallback<int>" needs
  // its own entry beside "tween.TweenCallback".
  static const std::vector<std::string> types = {
      // enumerations
      "tween.AutoPlay", "tween.AxisConstraint", "tween.Ease", "tween.LogBehaviour", "tween.LoopType",
      "tween.PathMode", "tween.PathType", "tween.RotateMode", "tween.ScrambleMode", "tween.TweenType",
      "tween.UpdateType",
      // entry classes
      "tween.Tweens", "tween.TweenParams",
      // tweeners and sequences
      "tween.Tween", "tween.Tweener", "tween.Sequence", "tween.TweenerCore",
      // callbacks
      "tween.TweenCallback", "tween.TweenCallback<int>", "tween.EaseFunction",
      // extension classes
      "tween.ShortcutExtensions", "tween.ShortcutExtensionsUI", "tween.TweenSettingsExtensions",
      "tween.TweenExtensions",
  };
  return types;
}
