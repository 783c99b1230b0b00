/*
 * Abstract interface through which scripts and other code edit, scroll and observe a list without
 * knowing its layout. It holds no state: entries go in and come out as engine::Value, and each
 * AddOn method is paired with a RemoveOn method that takes the number it returned.
 */
#pragma once
// IScrollList: the public operations of the recycled scroll lists.
#include <functional>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/reflect/Value.h"

namespace engine {
class ScrollRect;
}
// Used here only through pointers, so code that looks inside an item has to include its header.
class ScrollListItem;

class IScrollList {
 public:
  virtual ~IScrollList() = default;

  virtual engine::ScrollRect* scrollRect() const = 0;
  virtual int ItemCount() const = 0;
  virtual float ContentWidth() const = 0;
  virtual float ContentHeight() const = 0;
  virtual bool CheckItemShowing(int index) const = 0;

  // Subscribing returns a number for unsubscribing (0 for an empty callback).
  virtual int AddOnRenderItem(std::function<void(ScrollListItem*)> cb) = 0;
  virtual bool RemoveOnRenderItem(int id) = 0;
  virtual int AddOnRebuildContent(std::function<void()> cb) = 0;
  virtual bool RemoveOnRebuildContent(int id) = 0;
  virtual int AddOnRefresh(std::function<void()> cb) = 0;
  virtual bool RemoveOnRefresh(int id) = 0;
  virtual int AddOnItemBeforeReuse(std::function<void(ScrollListItem*)> cb) = 0;
  virtual bool RemoveOnItemBeforeReuse(int id) = 0;

  virtual engine::Vector2 GetDistanceToEnd() const = 0;
  virtual std::vector<engine::Value> GetDatasCopy() const = 0;
  virtual void ScrollToItem(int index) = 0;
  // A derived class that adds its own ScrollToPosition overload hides this one unless it repeats
  // it with a using declaration.
  virtual void ScrollToPosition(engine::Vector2 position) = 0;
  virtual void AddRange(const std::vector<engine::Value>& datas) = 0;
  virtual void Add(engine::Value data) = 0;
  virtual void Insert(int index, engine::Value data) = 0;
  virtual bool Remove(const engine::Value& data) = 0;
  virtual void RemoveAt(int index) = 0;
  virtual void Clear() = 0;
};
