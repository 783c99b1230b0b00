#pragma once
// The desktop stand-ins of the Android side's helper classes
// ("com.Quorvane.Morvex2019.LittleGameHelper" and
// "com.Quorvane.Zu2019.LittleGameHelper"), registered by the desktop host so
// the scripts' SDK calls answer plausibly without a phone:
//
//   RegisterLittleGameHelperStandIns(engine::JavaBridge::Of(world));
//
// Device queries give fixed desktop values (app name "Tolva", battery 1.0,
// "wifi", ...), analytics and openURL do nothing. "login" answers like the
// channel SDK does: a message "OnLoginSuccess" to the scene object
// "SDKManager" in a later frame, with "desktop_<random token>_10001".
// "payment" answers with "OnPaymentCallback" the same way, carrying a small
// JSON object {"result":"success","orderId":...,"productId":...,"price":...}.
//
// Like a real Java method lookup, a call with the wrong number or types of
// arguments raises engine::JavaException. Both classes carry every method.
// Messages go to the bridge of the world that is current at the call.
namespace engine {
class JavaBridge;
}

void RegisterLittleGameHelperStandIns(engine::JavaBridge& bridge);
