#pragma once
// The venue map for assistive technology: the map widget's interface lists, before its zoom
// buttons, one button per pole of the scene ("Pole " and its label) and, in the select tool,
// one per aim handle of the selected pole ("Aim " and the horn's label), each with its frame on
// the screen. The children follow the canvas's newest scene each time they are asked for.
// Main thread.

class QAccessibleInterface;
class QObject;
class QString;

namespace orvane {

// The accessibility factory for `CoverageMapWidget`; installed once by the first map made.
QAccessibleInterface* coverageMapAccessibleFactory(const QString& className, QObject* object);
void installCoverageMapAccessibility();

} // namespace orvane
