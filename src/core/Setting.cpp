/*
 * Keeps the shared addresses as strings in one process-wide table behind one mutex. Each stored
 * value's getter and setter only pass a key to Get or Set, which lock the table and copy the text
 * out or move the new one in. A reader on another thread therefore gets a complete string, either
 * the old or the new one. START_UP_URL bypasses the table and is assembled from the build's host
 * on every call. The registration at the end hands scripts these same accessors, apart from the
 * photo folder's.
 */
#include "src/core/Setting.h"

#include <mutex>
#include <string_view>

#include "tolva/BuildConfig.h"

namespace {

// Each key is an index into Values::value. kCount must stay last because it gives the array its
// length, so a new key goes before it.
enum Key { kServerResourceAddr, kReportErrorUrl, kAppAddr, kLoginUrl, kServerListUrl, kNotifyUrl, kNotifyUrl1, kPhotoFolder, kCount };

struct Values {
  // Only the photo folder needs a start value here; the other strings construct empty.
  Values() { value[kPhotoFolder] = "/mnt/sdcard/DCIM/morvex"; }
  std::mutex mutex;
  std::string value[kCount];
};

Values& values() {
  // Built on the first call, which C++ guarantees to happen once even when threads race, so the
  // table is ready for callers that run during static initialisation too.
  static Values v;
  return v;
}

std::string Get(Key key) {
  Values& v = values();
  std::lock_guard<std::mutex> lock(v.mutex);
  // The returned copy is made before the lock guard is destroyed, so a concurrent Set can't change
  // the string halfway through the copy.
  return v.value[key];
}

void Set(Key key, std::string value) {
  Values& v = values();
  std::lock_guard<std::mutex> lock(v.mutex);
  v.value[key] = std::move(value);
}

}  // namespace

std::string Setting::START_UP_URL() {
  std::string_view host = TOLVA_START_UP_HOST;
  // A configured host written with a trailing "/" must not double it.
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  // The loop has removed all trailing slashes, so "host//" is now "host" and the path's own
  // leading slash is the single separator. A host that is empty, or nothing but slashes, leaves
  // just the path.
  std::string url(host);
  url.append("/app/win32/v0.1.15.11/res_map.txt");
  return url;
}

std::string Setting::SERVER_RESOURCE_ADDR() { return Get(kServerResourceAddr); }
void Setting::SetSERVER_RESOURCE_ADDR(std::string value) { Set(kServerResourceAddr, std::move(value)); }
std::string Setting::REPORT_ERROR_URL() { return Get(kReportErrorUrl); }
void Setting::SetREPORT_ERROR_URL(std::string value) { Set(kReportErrorUrl, std::move(value)); }
std::string Setting::APP_ADDR() { return Get(kAppAddr); }
void Setting::SetAPP_ADDR(std::string value) { Set(kAppAddr, std::move(value)); }
std::string Setting::LOGIN_URL() { return Get(kLoginUrl); }
void Setting::SetLOGIN_URL(std::string value) { Set(kLoginUrl, std::move(value)); }
std::string Setting::SERVER_LIST_URL() { return Get(kServerListUrl); }
void Setting::SetSERVER_LIST_URL(std::string value) { Set(kServerListUrl, std::move(value)); }
std::string Setting::NOTIFY_URL() { return Get(kNotifyUrl); }
void Setting::SetNOTIFY_URL(std::string value) { Set(kNotifyUrl, std::move(value)); }
std::string Setting::NOTIFY_URL1() { return Get(kNotifyUrl1); }
void Setting::SetNOTIFY_URL1(std::string value) { Set(kNotifyUrl1, std::move(value)); }
std::string Setting::PHOTO_FOLDER() { return Get(kPhotoFolder); }
void Setting::SetPHOTO_FOLDER(std::string value) { Set(kPhotoFolder, std::move(value)); }

// Script description: every value is a static property; START_UP_URL is fixed.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Setting>("", "Setting")
      .Static()
      .StaticProperty("START_UP_URL", [] { return Setting::START_UP_URL(); })
      .StaticProperty("SERVER_RESOURCE_ADDR", [] { return Setting::SERVER_RESOURCE_ADDR(); },
                      [](std::string v) { Setting::SetSERVER_RESOURCE_ADDR(std::move(v)); })
      .StaticProperty("REPORT_ERROR_URL", [] { return Setting::REPORT_ERROR_URL(); },
                      [](std::string v) { Setting::SetREPORT_ERROR_URL(std::move(v)); })
      .StaticProperty("APP_ADDR", [] { return Setting::APP_ADDR(); },
                      [](std::string v) { Setting::SetAPP_ADDR(std::move(v)); })
      .StaticProperty("LOGIN_URL", [] { return Setting::LOGIN_URL(); },
                      [](std::string v) { Setting::SetLOGIN_URL(std::move(v)); })
      .StaticProperty("SERVER_LIST_URL", [] { return Setting::SERVER_LIST_URL(); },
                      [](std::string v) { Setting::SetSERVER_LIST_URL(std::move(v)); })
      .StaticProperty("NOTIFY_URL", [] { return Setting::NOTIFY_URL(); },
                      [](std::string v) { Setting::SetNOTIFY_URL(std::move(v)); })
      .StaticProperty("NOTIFY_URL1", [] { return Setting::NOTIFY_URL1(); },
                      [](std::string v) { Setting::SetNOTIFY_URL1(std::move(v)); });
}
