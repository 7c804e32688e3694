// The Qt headers most of the tree's libraries include, precompiled once per
// library when TVX_PCH is on; a library sees only the modules it links.
#include <QtCore>
#if __has_include(<QtGui>)
#include <QtGui>
#endif
#if __has_include(<QtWidgets>)
#include <QtWidgets>
#endif
