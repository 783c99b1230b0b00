/*
 * Holds three constant tables of script names: types that Lua may reach, function types that a Lua
 * function may be turned into, and members kept out of the binding. Each accessor builds its table
 * on the first call and hands out a const reference to that same object from then on, so callers
 * share one copy. The entries are plain text, so the compiler can't notice a misspelled name.
 */
#include "src/lua/ExampleGenConfig.h"

const std::vector<std::string>& ExampleGenConfig::LuaCallHost() {
  // A function-local static is built when it is first asked for, so the list is ready even if
  // another file's static initialiser calls this.
  static const std::vector<std::string> types = {
      // UI canvas
      "engine.Canvas", "engine.CanvasScaler", "engine.GraphicRaycaster",
      // skeletal animation
      "engine.SkeletonAnimation", "engine.AnimationState",
      // root object types
      "engine.Object", "object",
      // value types
      "engine.Vector2", "engine.Vector3", "engine.Vector4", "engine.Quaternion", "engine.Color", "engine.Ray",
      "engine.Ray2D", "engine.Bounds",
      "engine.Time",
      // scene objects
      "engine.GameObject", "engine.Component", "engine.Behaviour", "engine.Transform",
      "engine.Resources", "engine.TextAsset",
      // animation data
      "engine.Keyframe", "engine.AnimationCurve", "engine.AnimationClip",
      "engine.MonoBehaviour",
      // renderers
      "engine.ParticleSystem", "engine.SkinnedMeshRenderer", "engine.Renderer",
      // simple web request and its form
      "engine.WWW", "engine.WWWForm",
      "engine.Mathf", "List<int>", "Action<string>", "engine.Debug",
      // input
      "engine.Input", "engine.KeyCode",
      // images
      "engine.Texture2D", "engine.ImageConversion",
  };
  // The reference stays valid until static destruction at exit. A caller that wants to sort or
  // extend the list has to copy it first.
  return types;
}

const std::vector<std::string>& ExampleGenConfig::HostCallLua() {
  // Generic types are written with their arguments and no space after the comma. Each
  // instantiation is an entry of its own: "Action<string>" and "Action<double>" stand beside plain
  // "Action".
  static const std::vector<std::string> types = {
      "Action",                  // no-argument callback
      "Func<double,double,double>",
      "Action<string>",
      "Action<double>",
      "engine.UIAction",         // UI action without an argument
      "engine.UIAction<engine.Vector2>",
      "IEnumerator",             // so a Lua function can serve as a routine
  };
  return types;
}

// Rows differ in length, so check the size before indexing. {"io.File", "GetAccessControl",
// "string", "io.AccessControlSections"} has four strings and means the overload with those two
// parameters. Some rows have "*" in the member's place, which code reading the list must expect.
const std::vector<std::vector<std::string>>& ExampleGenConfig::BlackList() {
  // Members that exist in the desktop editor's headers but not on the device.
  static const std::vector<std::vector<std::string>> entries = {
      {"engine.WWW", "movie"},
      {"engine.WWW", "GetMovieTexture"},
      {"engine.WWW", "GetAudioClipCompressed"},
      {"engine.Texture2D", "alphaIsTransparency"},
      {"engine.Security", "GetChainOfTrustValue"},
      {"engine.CanvasRenderer", "onRequestRebuild"},
      {"engine.Light", "areaSize"},
      {"engine.Light", "lightmapBakeType"},
      {"engine.Light", "SetLightDirty"},
      {"engine.Light", "shadowRadius"},
      {"engine.Light", "shadowAngle"},
      {"engine.WWW", "MovieTexture"},
      {"engine.MovieTexture", "*"},
      {"engine.NetworkView", "*"},
      {"engine.AnimatorOverrideController", "PerformOverrideClipListCleanup"},
      {"engine.AnimatorControllerParameter", "name"},
      {"engine.Caching", "SetNoBackupFlag"},
      {"engine.Caching", "ResetNoBackupFlag"},
      {"engine.Input", "IsJoystickPreconfigured", "string"},
      {"engine.MeshRenderer", "receiveGI"},
      {"engine.MeshRenderer", "stitchLightmapSeams"},
      {"engine.Terrain", "bakeLightProbesForTrees"},
      {"engine.Terrain", "deringLightProbesForTrees"},
      {"engine.QualitySettings", "streamingMipmapsRenderersPerFrame"},
      {"engine.UI.Graphic", "OnRebuildRequested"},
      {"engine.UI.Text", "OnRebuildRequested"},
      {"io.DirectoryInfo", "GetAccessControl", "io.AccessControlSections"},
      {"io.DirectoryInfo", "SetAccessControl", "io.DirectorySecurity"},
      {"io.File", "GetAccessControl", "string", "io.AccessControlSections"},
      {"io.BinaryReader", "Read", "Span<byte>"},
      {"io.BinaryWriter", "Write", "ReadOnlySpan<byte>"},
  };
  return entries;
}
