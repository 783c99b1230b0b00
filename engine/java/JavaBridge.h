#pragma once
// JavaBridge: one world's view of the Java side (World::Service<JavaBridge>()).
//
// Outgoing: a registry of named Java classes. On the desktop and in tests the
// classes are C++ stand-ins (JavaClassDef) that the host or the test
// registers; scripts and the shell reach them through AndroidJavaClass.
// Incoming: one-string messages from the Java side to a public method of a
// named scene object, delivered on the main thread in the next frame.
//
// Threads: SendMessageFromJava is safe from any thread; the registry is
// locked, but the classes themselves are called on the main thread only.
// The bridge lives as long as its world.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/java/JavaClassDef.h"

namespace engine {

class World;

class JavaBridge {
 public:
  // Bound to the world that is current at construction; Of() rebinds.
  JavaBridge();

  // The bridge of `world`.
  static JavaBridge& Of(World& world);
  // The bridge of the current world; JavaException when there is none.
  static JavaBridge& Current();

  // Adds a class, replacing one of the same name; returns the stored class so
  // a stand-in can still be extended.
  std::shared_ptr<JavaClassDef> RegisterClass(JavaClassDef def);
  // False if no class of that name was registered.
  bool UnregisterClass(std::string_view className);
  // Null if there is none.
  std::shared_ptr<const JavaClassDef> FindClass(std::string_view className) const;

  // Queues `message` for the public method `methodName` of the active scene
  // object `objectName`. If no such object exists at delivery, one warning is
  // logged and the message is dropped. The message text is never logged: it
  // may carry login tokens.
  void SendMessageFromJava(std::string objectName, std::string methodName, std::string message);

 private:
  std::atomic<World*> world_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<JavaClassDef>, std::less<>> classes_;
};

}  // namespace engine
