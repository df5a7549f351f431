#pragma once
// The tile world of the loaded map: rooms of tiles on a grid of room
// coordinates, the edges that lead out of rooms, the scroll regions, the
// palettes the tiles come from, and the lookups that every other part of the
// world reads tiles through. The lookups also decide what lies outside the
// map's rooms: how a map is closed off, how pits kill, how an event lock
// walls the player in.
//
// Geometry: a cell is 8 x 8 pixels, a room 32 x 26 cells (x to the right, y
// downward) of 3 layers. Layer 1 is the main layer; layer 0 counts for
// collision wherever layer 1 gives None; layer 2 never collides. Room
// (x, y + 1) lies below room (x, y).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NDefFile.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/VorlikTileType.h"

enum TileKind : int32_t {
  TK_Static = 0,
  TK_Animated = 1,
  TK_Custom = 2,
  TK_Empty = 3,
};

// One cell of one layer. A new room's cells are all zero.
struct VorlikTile {
  // TK_Static: sheet column; TK_Animated and TK_Custom: index of the tile in
  // its palette's list. -1: no tile.
  int32_t Column = 0;
  // TK_Static: sheet row. -1: no tile.
  int32_t Row = 0;
  int32_t Kind = TK_Static;
  // Index into VorlikWorld::Palettes.
  int32_t Palette = 0;
  // Drawn with this sub-palette, after SubpaletteRemap; 255 means none.
  int32_t Subpalette = 0;

  // Empty whatever its kind when either coordinate is -1.
  bool IsEmpty() const { return Column == -1 || Row == -1; }
};

// How the player may leave a room through one edge.
struct EdgeTransition {
  int32_t Kind = 0;
  bool HasTargetRoom = false;
  POINT TargetRoom;
  bool HasTargetMap = false;
  NHashedString TargetMap;
  bool HasTargetEntry = false;
  // Entity of the destination where the player enters.
  NHashedString TargetEntry;
  bool HasAltTarget = false;
  POINT AltTarget;
  // Set together by the map file; nothing in the world reads them.
  bool EdgeFlagA = false;
  bool EdgeFlagB = false;
};

// An authored entity placed in a room; room compile builds it by GUID.
struct EntityInstance {
  uint32_t GUID = 0;

  bool operator==(const EntityInstance& o) const { return GUID == o.GUID; }
};

enum RoomEdge : int32_t {
  RoomEdge_Top = 0,
  RoomEdge_Bottom = 1,
  RoomEdge_Left = 2,
  RoomEdge_Right = 3,
};

struct VorlikRoom {
  static constexpr int Width = kRoomCellsX;
  static constexpr int Height = kRoomCellsY;
  static constexpr int Layers = 3;
  static constexpr int PixelWidth = kRoomPixelsX;
  static constexpr int PixelHeight = kRoomPixelsY;

  // [layer][x][y]
  VorlikTile Tiles[Layers][Width][Height];
  // Top, bottom, left, right (RoomEdge).
  EdgeTransition Edges[4];
  NUtilVector<EntityInstance> EntityInstances;
};

// A rectangle of rooms that scrolls as one area.
struct ScrollRegion {
  // In rooms; right and bottom exclusive.
  RECT Rect;
  bool HasColor = false;
  // The clear colour while the player is in the region, when HasColor.
  NColor8 Color{0, 0, 0, 255};
  // The region's overrides as stored, and as a tree ("BGMusic" with "Name",
  // "Underwater" with "Toxic").
  NString MetadataXML;
  NDefFileNode Metadata;
};

struct AnimatedTileFrame {
  int32_t Column = 0;
  int32_t Row = 0;
};

struct AnimatedTile {
  NString Name;
  NUtilVector<AnimatedTileFrame> Frames;
  // Seconds for one pass through all frames.
  float Duration = 0.0f;
  // Each placed instance runs with its own phase offset.
  bool RandomPhase = false;
};

// What a custom tile's state is asked for.
struct CustomTileSwitch {
  // 0: the state to draw; 1: the state to collide as.
  int32_t Aspect = 0;
};

struct CustomTileState {
  NString Name;
  NString DefinitionXML;
  NDefFileNode Definition;
  // The sheet tile the state shows and collides as.
  int32_t Column = 0;
  int32_t Row = 0;
};

struct CustomTile {
  NString Name;
  NString DefinitionXML;
  NDefFileNode Definition;
  NUtilVector<CustomTileState> States;

  // The state the definition picks for an aspect: "Replace" names one per
  // aspect (1 when it lacks the key, 0 without "Replace"); "NoClimb",
  // "NoEffects", "VKill" or "HKill" force state 1. The index is not checked
  // against States.
  int32_t ChooseStateIndex(const CustomTileSwitch& which) const;
  // The chosen state; state 0 when the index names none; null when the tile
  // has no states at all.
  const CustomTileState* ChooseState(const CustomTileSwitch& which) const;
};

// One palette of the map: a tile sheet in the atlas and its side files.
struct PerPaletteDatum {
  // Atlas coordinates of the sheet's top-left corner and atlas units per
  // sheet pixel.
  float AtlasOffsetU = 0.0f;
  float AtlasOffsetV = 0.0f;
  float AtlasScaleU = 0.0f;
  float AtlasScaleV = 0.0f;
  // Entries per sheet column, and columns: the type of sheet tile (c, r) is
  // CollisionTypes[c * CollisionStride + r].
  int32_t CollisionStride = 0;
  int32_t CollisionColumns = 0;
  // Copies of a datum share the table; it holds exactly stride x columns
  // bytes (none when either is 0).
  std::shared_ptr<uint8_t[]> CollisionTypes;
  NUtilVector<AnimatedTile> AnimatedTiles;
  NUtilVector<CustomTile> CustomTiles;

  // The type byte of sheet tile (column, row); false outside the table.
  bool GetCollisionType(int32_t column, int32_t row, uint8_t& type) const;
};

struct DestroyedTile {
  int32_t RoomX = 0;
  int32_t RoomY = 0;
  // Relative to the room; may lie outside it until wrapped.
  int32_t CellX = 0;
  int32_t CellY = 0;
};

struct CrumblingTile {
  int32_t RoomX = 0;
  int32_t RoomY = 0;
  int32_t CellX = 0;
  int32_t CellY = 0;
  // Game time of the last step.
  float StepTime = 0.0f;
  int32_t StepsLeft = 0;
};

class WorldComponent;

// How an asked room stands to the active region.
enum RoomExistence : int32_t {
  RE_Present = 0,  // a room of the map, or an open edge
  RE_Void = 1,     // solid nothing
  RE_Pit = 2,      // a hole that kills
  RE_Beyond = 3,   // a room beside the active region
  RE_Above = 4,    // above the active region's top
};

class VorlikWorld {
 public:
  using RoomColumn = NUtilMap<VorlikRoom, int>;

  VorlikWorld();
  ~VorlikWorld();
  VorlikWorld(const VorlikWorld&) = delete;
  VorlikWorld& operator=(const VorlikWorld&) = delete;

  // Frees the palettes and empties the destroyed and crumbling lists. Rooms,
  // scroll regions and the remap stay until the next map file replaces them.
  void ClearMapData();
  // The per-step update: the queued destroyed cells are emptied and the
  // crumbling ones advanced, each emptied cell recorded with the world
  // component, then the background layer rebuilt once when anything changed
  // or a rebuild was requested. The step's length is not used: crumbling
  // runs on the game clock.
  void Update(float stepSeconds);

  // --- Destruction --------------------------------------------------------
  // Layer 1 breaks in blocks of 2 x 2 cells whose top-left cell is even in
  // both coordinates. Positions are pixels of the current room's frame. A
  // blast only queues cells; they change at the next Update, so every caller
  // within one step still sees the old types. Without a world component
  // (which knows the current room) each of these logs and does nothing.
  // Breaks the blocks whose centres lie within the radius; a block just
  // inside an edge of the active region takes the block beyond it along.
  void Destroy(NVec2 const& centre, float radius, bool strong);
  // Breaks the blocks that cover the box; at an edge of the active region
  // the box reaches one block further.
  void Destroy(NVec2 const& centre, NVec2 const& halfExtents, bool strong);
  // Queues one cell of the current room (or beyond it) when its type breaks:
  // Soft always, Hard only when strong. A block's top-left cell drops the
  // world's loot and a sparkle at the block's centre.
  void Destroy_Inner(WorldComponent* location, int cellX, int cellY, bool strong);
  // Starts the Crumbling cells of the box (whole blocks) crumbling; a cell
  // already crumbling goes on as it was.
  void Crumble(NVec2 const& centre, NVec2 const& halfExtents);
  // Empties one cell of layer 1, as a replayed record after a map load:
  // nothing is recorded or rebuilt. A room the map lacks or a cell outside
  // the room is logged and skipped.
  void ApplyDestructionRecord(int roomX, int roomY, int cellX, int cellY);

  // --- Map file -----------------------------------------------------------
  // Reads a map file through the stream manager. The file is read and checked
  // whole before anything changes: a missing or damaged file is logged and
  // answers false with the world as it was. On success the rooms, scroll
  // regions and remap are replaced and the destroyed and crumbling lists
  // emptied. Rooms stored at other sizes than 32 x 26 are centred, after a
  // "Warning" box. A null or empty path does nothing and answers false.
  bool OpenMapFile(const char* path);
  // The same from bytes in memory; `source` names them in the log.
  bool OpenMapFromMemory(const uint8_t* data, size_t size, const char* source);

  // --- Palette side files ---------------------------------------------------
  // Each reads its file whole through the stream manager into the datum. A
  // missing or damaged file is logged and answers false with the datum as it
  // was. A collision table shorter than its header says is kept, the missing
  // entries None.
  bool LoadCollisionFile(const char* path, PerPaletteDatum& datum);
  bool LoadAnimationsFile(const char* path, PerPaletteDatum& datum);
  bool LoadCustomsFile(const char* path, PerPaletteDatum& datum);
  static bool ReadCollision(const uint8_t* data, size_t size, const char* source, PerPaletteDatum& datum);
  static bool ReadAnimations(const uint8_t* data, size_t size, const char* source, PerPaletteDatum& datum);
  static bool ReadCustoms(const uint8_t* data, size_t size, const char* source, PerPaletteDatum& datum);

  // --- Lookups (main thread; none allocates) -------------------------------
  bool HasRoom(POINT room) const;
  const VorlikRoom* FindRoom(int32_t x, int32_t y) const;
  // The room for changing tiles in place; null when the map has none there.
  VorlikRoom* FindRoomForWrite(int32_t x, int32_t y);
  static POINT GetNextRoomOver(int32_t x, int32_t y, int32_t dx, int32_t dy);
  // Moves cell coordinates outside the room into the room they fall in, over
  // any number of rooms.
  static void WrapCoords(int32_t& roomX, int32_t& roomY, int32_t& cellX, int32_t& cellY);
  // The tile of a cell (0..31, 0..25) and layer (0..2), with how the room
  // stands to the active region. A room the map lacks, or a cell or layer out
  // of range, gives a shared read-only empty tile.
  const VorlikTile& GetTileAt(POINT room, POINT cell, int layer, RoomExistence& existence) const;
  // The VorlikTileType value of a tile. A tile whose palette, list index,
  // frame, state or sheet position lies outside its palette's records reads
  // as collision byte 0.
  int UnpackTile(const VorlikTile& tile, const RoomExistence& existence) const;
  // The VorlikTileType value of a cell; the cell may lie outside the room.
  int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) const;
  // The material name of a tile type; the null name for a value that is
  // no tile type, which matches none of the materials.
  static NHashedString GetPhysMatForTileType(VorlikTileType type);
  // A 32-bit key for a cell: y in the high half, x in the low half; distinct
  // for coordinates -32768..32767.
  static int32_t CellKey(int32_t cellX, int32_t cellY);

  // Whether the static world's event lock is shut; null while the game has
  // none. A shut lock makes every room outside the active region's columns
  // solid void.
  bool (*EventLockQuery)() = nullptr;
  // Run by ClearMapData before the palettes are freed, so the animated world
  // meshes drop their references into them; null while there are none.
  void (*BeforePalettesCleared)() = nullptr;

  // Outer key room x, inner key room y.
  NUtilMap<RoomColumn, int> Rooms;
  NUtilVector<ScrollRegion> ScrollRegions;
  // Top, bottom, left, right in pixels of the current room, of the room
  // compiled before the current one and of the current one.
  float PrevCameraBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float CameraBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The rooms being played; right and bottom exclusive. Room compile sets
  // it; until then room (0, 0).
  RECT ActiveRegion{0, 0, 1, 1};
  // Sub-palette index -> replacement index.
  NUtilMap<int, int> SubpaletteRemap;
  NColor8 ClearColor{0, 0, 0, 255};
  NString DefaultBGMusic;
  bool DefaultUnderwater = false;
  bool DefaultToxic = false;
  NUtilVector<PerPaletteDatum> Palettes;
  NString NameHeader;
  NString Name;
  NString DescHeader;
  NString Desc;
  // Storage for 64 entries from the start, never shrunk, so destruction in
  // play does not reallocate.
  NUtilVector<DestroyedTile> DestroyedTiles;
  NUtilVector<CrumblingTile> CrumblingTiles;
  // The radius blast's blocks (top-left cells); kept from call to call and
  // only emptied, so a blast does not allocate.
  NUtilVector<POINT> BlastBlocks;
  // The next update rebuilds the background layer.
  bool RebuildRequested = false;
};
