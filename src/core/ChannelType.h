#pragma once
// The distribution-channel kinds a package name may name.
enum class ChannelType : int {
  Test = 0,
};
