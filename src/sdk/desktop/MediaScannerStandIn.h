#pragma once
// The desktop stand-ins of what a saved photo needs on the phone: the game's
// activity class, whose static "instance" is one activity object, and
// Android's media scanner, whose static "scanFile(context, paths, mimeTypes,
// callback)" logs one line per path instead of indexing it:
//
//   "MediaScannerConnection.scanFile (desktop stand-in): <path>"
//
// Registered by the desktop host next to the other stand-ins:
//
//   RegisterMediaScannerStandIns(engine::JavaBridge::Of(world));
//
// Like a real Java method lookup, a call with the wrong number or types of
// arguments raises engine::JavaException.
namespace engine {
class JavaBridge;
}

void RegisterMediaScannerStandIns(engine::JavaBridge& bridge);
