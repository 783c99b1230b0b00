// Descriptions of the header-only value types.
#include "engine/reflect/ClassBuilder.h"

namespace engine {

// Each string is the name a member is registered under, and a brace list names the parameters in
// C++ order. The compiler checks the member pointers but not the strings, so a C++ rename must be
// carried into the text by hand. The class names match those the value-type traits put in their
// TypeDesc. Overload picks one signature where the C++ name has several; Euler is registered
// twice, taking three floats or one Vector3. eulerAngles is the one property given a setter here,
// which replaces the whole quaternion with one built from the angles; the others pass only a
// getter.
TOLVA_REFLECT {
  ClassBuilder<Vector2>("engine", "Vector2")
      .Constructor<>()
      .Constructor<float, float>({"x", "y"})
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .StaticProperty("zero", &Vector2::zero)
      .StaticProperty("one", &Vector2::one)
      .Property("magnitude", &Vector2::magnitude)
      .Property("sqrMagnitude", &Vector2::sqrMagnitude)
      .Property("normalized", &Vector2::normalized)
      .Method("Dot", &Vector2::Dot, {"lhs", "rhs"})
      .Method("Distance", &Vector2::Distance, {"a", "b"})
      .Method("Lerp", &Vector2::Lerp, {"a", "b", "t"});

  ClassBuilder<Vector3>("engine", "Vector3")
      .Constructor<>()
      .Constructor<float, float>({"x", "y"})
      .Constructor<float, float, float>({"x", "y", "z"})
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .StaticProperty("zero", &Vector3::zero)
      .StaticProperty("one", &Vector3::one)
      .StaticProperty("up", &Vector3::up)
      .StaticProperty("down", &Vector3::down)
      .StaticProperty("right", &Vector3::right)
      .StaticProperty("left", &Vector3::left)
      .StaticProperty("forward", &Vector3::forward)
      .StaticProperty("back", &Vector3::back)
      .Property("magnitude", &Vector3::magnitude)
      .Property("sqrMagnitude", &Vector3::sqrMagnitude)
      .Property("normalized", &Vector3::normalized)
      .Method("Dot", &Vector3::Dot, {"lhs", "rhs"})
      .Method("Cross", &Vector3::Cross, {"lhs", "rhs"})
      .Method("Scale", &Vector3::Scale, {"a", "b"})
      .Method("Distance", &Vector3::Distance, {"a", "b"})
      .Method("Lerp", &Vector3::Lerp, {"a", "b", "t"});

  ClassBuilder<Vector4>("engine", "Vector4")
      .Constructor<>()
      .Constructor<float, float, float, float>({"x", "y", "z", "w"})
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w)
      .StaticProperty("zero", &Vector4::zero)
      .StaticProperty("one", &Vector4::one)
      .Property("magnitude", &Vector4::magnitude)
      .Property("sqrMagnitude", &Vector4::sqrMagnitude)
      .Method("Dot", &Vector4::Dot, {"a", "b"})
      .Method("Lerp", &Vector4::Lerp, {"a", "b", "t"});

  ClassBuilder<Quaternion>("engine", "Quaternion")
      .Constructor<>()
      .Constructor<float, float, float, float>({"x", "y", "z", "w"})
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .StaticProperty("identity", &Quaternion::identity)
      .Property("eulerAngles", &Quaternion::eulerAngles,
                [](Quaternion& q, Vector3 e) { q = Quaternion::Euler(e); })
      .Method("Euler", Overload<float, float, float>(&Quaternion::Euler), {"x", "y", "z"})
      .Method("Euler", Overload<Vector3>(&Quaternion::Euler), {"euler"})
      .Method("AngleAxis", &Quaternion::AngleAxis, {"angle", "axis"})
      .Method("Inverse", Overload<Quaternion>(&Quaternion::Inverse), {"rotation"})
      .Method("Dot", &Quaternion::Dot, {"a", "b"});

  ClassBuilder<Color>("engine", "Color")
      .Constructor<>()
      .Constructor<float, float, float>({"r", "g", "b"})
      .Constructor<float, float, float, float>({"r", "g", "b", "a"})
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticProperty("white", &Color::white)
      .StaticProperty("black", &Color::black)
      .StaticProperty("red", &Color::red)
      .StaticProperty("green", &Color::green)
      .StaticProperty("blue", &Color::blue)
      .StaticProperty("gray", &Color::gray)
      .StaticProperty("clear", &Color::clear);

  ClassBuilder<Rect>("engine", "Rect")
      .Constructor<>()
      .Constructor<float, float, float, float>({"x", "y", "width", "height"})
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height)
      .Property("xMin", &Rect::xMin)
      .Property("yMin", &Rect::yMin)
      .Property("xMax", &Rect::xMax)
      .Property("yMax", &Rect::yMax)
      .Property("center", &Rect::center)
      .Property("size", &Rect::size)
      .Method("Contains", &Rect::Contains, {"point"});
}

}  // namespace engine
