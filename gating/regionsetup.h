// The region set-up of the gate and region windows: a drawn rectangle or polygon becomes a region
// or gate definition in map or parameter channels, stored in the document, in the gating tables
// of the Parameter Selection window and in the engine's polygon block, with the region mask and
// statistics brought up to date. The views reach it through their hooks (InstallRegionSetup).
#pragma once

#include <QPoint>

#include "platform/geometry.h"

class CTarlonDoc;
class CTarlonView;

// Drawn polygons hold at most this many vertices (the record keeps one more to close it).
constexpr int kMaxDrawnVertices = 149;

// A logical point of a two-parameter window in map channels: the gate's conversion (0..S) and the
// region's (0..S-1, through the client area as the window shows it).
QPoint LogicalTo2PGateChannels(const CTarlonView& view, int x, int y, int mapSize);
QPoint LogicalTo2PRegionChannels(CTarlonView& view, int x, int y, int mapSize);

// Each returns 0 when it refuses the shape (too many vertices, no gate index, no current region)
// and changes nothing then; 1 otherwise.
int Set2PGateFromVertices(int count, const QPoint* vertices, CTarlonDoc* doc);
int Set2PRegionFromVertices(int count, const QPoint* vertices, CTarlonDoc* doc, int flag);
int Fill2PGateMap(CTarlonDoc* doc);
int Set1PGateFromRect(const platform::CRect& rect, CTarlonDoc* doc);
int Apply1PGate(CTarlonDoc* doc);
int Set1PRegionFromRect(const platform::CRect& rect, CTarlonDoc* doc);

// Sets the views' region and gating hooks to the functions above and to the Parameter Selection
// window.
void InstallRegionSetup();
