// What the windows use of Qt that Qt 6.1 (the Windows build's Qt, built by
// scripts/windows-qt) lacks beside Debian's Qt 6.4. The build includes this
// header in every source of windows/ and of its tests; it adds nothing with
// Qt 6.3 and later.
#pragma once

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 2, 0)
#include <QFrame>

// A frame style from a shape and a shadow (QFrame::Panel | QFrame::Sunken):
// without these, C++20 deprecates the bitwise operation between the two
// enumerations. Qt 6.2 declares the same operators in qframe.h.
constexpr int operator|(QFrame::Shape shape, QFrame::Shadow shadow)
{
    return int(shape) | int(shadow);
}
constexpr int operator|(QFrame::Shadow shadow, QFrame::Shape shape)
{
    return int(shadow) | int(shape);
}
#endif

#if QT_VERSION < QT_VERSION_CHECK(6, 3, 0) && !defined(QVERIFY_THROWS_EXCEPTION)
// Qt Test's check that a statement throws, by the name Qt 6.3 gives it; the
// older macro takes the statement first. For the window tests.
#define QVERIFY_THROWS_EXCEPTION(exceptiontype, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), exceptiontype)
#endif
