// The project: the root group of the entity tree together with what belongs to one project (the
// flat list of its entities, the selection, the undo buffer, the working box, the room, the project
// and price information, the cameras and the dimensions). The scene editor owns one for the open
// project; the element library makes short-lived ones without undo.
//
// The container's stored form follows the group part: the working box, the room, project and price
// information, the properties as text (only in the versions that stored them so), the cameras
// (project files) or the selection and the last found entity (undo snapshots). From Version530 the
// container enters the stream's object table after all of that, so that its trailer (links, then
// the dimensions) comes after every other object's.
//
// The operations are grouped by subject: this file's unit holds the structure and the stored form;
// the files and undo snapshots, the selection commands and the transform commands have units of
// their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/guid.h"
#include "core/base/types.h"
#include "core/base/update.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "core/runtime/micro_threads.h"
#include "core/stream/class_io.h"
#include "core/undo/undo_buffer.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/pimp_structure_project.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/figures_entity_list.h"

namespace quorix {

struct IConfiguration;
class TContainer;

// Runs on a container after a project or element file was read; start-up builds the chains.
struct IBatchProcessor : virtual IInterface {
  static constexpr TGUID iid = "{F3C085AF-A59A-4058-B474-D20721EC4B38}"_guid;
  virtual void process(TContainer* container) = 0;
};

// Undo files: the project written as an undo snapshot (with its selection, without cameras).
struct IUndoFileSource : virtual IInterface {
  static constexpr TGUID iid = "{083BA56D-1527-4EA0-BE8C-2B2CED4CFDFD}"_guid;
  virtual void loadUndoFile(const std::string& fileName) = 0;
  virtual void saveUndoFile(const std::string& fileName) = 0;
};

// The editor commands that can run in the project's present state, one bit each in this order. The
// project gives all but vcEditShape and vcDimensions, which the scene editor adds.
enum TValidCommand : std::uint8_t {
  vcSelectAll,
  vcDelete,
  vcCopy,
  vcPaste,
  vcGroup,
  vcUngroup,
  vcHide,
  vcUnhide,
  vcUnhideAll,
  vcUndo,
  vcRedo,
  vcEditShape,
  vcComplex,
  vcDimensions,
};
using TValidCommands = TEnumSet<TValidCommand>;

// Which coordinate of a box aligning and spacing use: its minimum, centre or maximum on the axis.
enum T1DAlignment : std::uint8_t { alignMin, alignCenter, alignMax };
struct T3DAlignment {
  TAxis axis = xAxis;
  T1DAlignment direction = alignMin;
};
// The box's coordinate the alignment names; 0 for a direction outside the three.
double AlignmentValue(const TBox& box, const T3DAlignment& alignment);

// Told once per batch of changes to a project's selection, by the targets connected to the project
// and by the listeners of the interface.
struct ISelectionEvents : virtual IInterface {
  static constexpr TGUID iid = "{2225621C-20D5-46C7-9DA4-E6AB6A452DBF}"_guid;
  virtual void selectionChanged(TContainer* container) = 0;
};

// Settings of projects ([edit] "undo.capacity", [general] "default.room", "default.room.size.*";
// the sizes in metres), bound by RegisterContainerSettings.
extern std::int32_t UndoCapacity;
extern bool DefaultRoom;
extern double DefaultRoomLength;
extern double DefaultRoomHeight;
extern double DefaultRoomWidth;
void RegisterContainerSettings(IConfiguration* configuration);

// From (0, 0, 0) to the default room's length, height and width, in model units.
TBox DefaultWorkingBox();

// The classes of the room, project and price information a container makes; the units of those
// classes are the defaults, which a program may replace at start-up by descendants.
extern const TStreamableClass* RoomInfoClass;
extern const TStreamableClass* ProjectInfoClass;
extern const TStreamableClass* PriceInfoClass;

class TContainer : public Implements<TEntityOwner, IDimensionsEvents, IViewListEvents, IViewChangeEvents,
                                     IStructureUpdate, IUndoFileSource> {
 public:
  // With needs_undo, a memory undo buffer of UndoCapacity snapshots; without, one that keeps none.
  explicit TContainer(bool needs_undo);

  // ---- Structure -------------------------------------------------------------------------------

  // Empties the project: children, dimensions, selection and properties go, the information objects
  // are made anew, and with resetCameras the cameras are one camera fitted to the working box.
  // Listeners of the selection hear of it once, also when a step failed.
  void reset(bool resetCameras);
  // Replace the object and move the container's event connection to the new one (nullptr allowed).
  void setNDimensions(INDimensions* dimensions);
  void setCameras(INCameras* cameras);
  void newRevision(TGUID& revision) override;
  // One new camera, current, its view fitted to the working box.
  void resetCameras();
  // A new empty project: default cameras, a new identity, the default working box (with
  // DefaultRoom), the default project properties, and one undo snapshot, not modified.
  void __newFile();

  // The group part, then the container's own fields (see the head of this file).
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  // The links (from Version502), then the dimensions (from Version530).
  void readTrailer(IClassReader& reader) override;
  void writeTrailer(IClassWriter& writer) override;
  // A container has no owner.
  void setOwner(TEntityOwner* owner) override;
  TBox getDimensionBox() override;
  // reset with the cameras.
  void clear() override;
  // The tree's changed, then update becomes the needs-update flag.
  void changed(bool newRevision, bool update) override;
  void renewRevision(TGUID& revision) override;
  // visitProject, and when it answers true every child, then leaveProject (also after a failure).
  void doAccept(INVisitor* visitor) override;
  void noteModified() override;
  // The container's children go without the container resetting itself.
  void detach() override;

  void registerEntity(TEntity* entity) override;
  void unregisterEntity(TEntity* entity) override;
  void scaleGroupBy(TGroup* group, double dx, double dy, double dz) override;
  bool getCollideHidden() override { return _collide_hidden; }
  IUndoBuffer* getUndoBuffer() override { return _undoBuffer.get(); }
  TBox getWorkingBox() override { return _workingBox; }
  TRoom* getRoom() override;

  // ---- Selection, grouping and valid commands -------------------------------------------------

  // The entity becomes a top-level entity of the project.
  void add(TEntity* entity);
  // Adds the entity, taking out of the selection its selected descendants and ancestors, and makes
  // it the last found; false when it was selected already.
  bool addToSelection(TEntity* entity);
  void unselectAt(std::int32_t index);
  // False when the entity was not selected.
  bool removeFromSelection(TEntity* entity);
  void selectEntity(TEntity* entity) { addToSelection(entity); }
  void unselectEntity(TEntity* entity) { removeFromSelection(entity); }
  // A click: selects exactly the entity, or with expandSelect toggles it; nullptr only empties the
  // selection (without expandSelect).
  void select(TEntity* entity, bool expandSelect);
  void clearSelects();
  // Every selectable top-level entity; the members of envelope groups instead of the groups.
  void selectAll();
  // A selection frame around the entities of corelateList: an entity is taken when all of it lies
  // inside; SelectInside opens unlocked groups.
  void frameSelect(IEntityList* corelateList, bool expandSelect, bool SelectInside);
  // The entity a click over the entities of corelateList (front first) selects, or nullptr;
  // findUnder cycles through stacked entities from the last found one. Changes nothing.
  TEntity* findEntity(IEntityList* corelateList, bool findUnder, bool findInside, bool expandSelect);
  void deleteSelects();
  // The selected entities go into a new top-level group, which becomes the selection.
  void group();
  // The selected unlocked groups give their members to the project, selected.
  void ungroup();
  void clearCollisionFlags();
  // Flags the top-level entities that collide with a selected entity.
  void updateCollisionFlags();
  TValidCommands getValidCommands();
  // The union of the selected boxes; a flat union gives the point at its centre.
  TBox getSelectionBox();
  // As getSelectionBox, leaving out entities with ".entity.nohandles"; resizing uses it.
  TBox getCheckedSelectionBox();
  // The union of the selected dimension boxes; a flat one gives getSelectionBox.
  TBox getSelectionDimensionBox();

  // ---- Transforms of the selection (model units, radians) ---------------------------------------

  // Moves the selection so that the centre of its box lands on the point.
  void moveSelectsTo(double dx, double dy, double dz);
  // Moves the selection by delta, limited axis by axis by collisions and the room and then
  // snapped; delta returns the move applied. modifiers only reach the snap step.
  void moveSelectsBy(float3& delta, bool checkCollisions, bool checkRoom, bool checkSnaps,
                     const float3& modifiers, double radius);
  // Resizes the parts of the selection around their fixed zones; modifiers say per axis which side
  // of the box moves (+1 the maximum, -1 the minimum, 0 none). delta returns the change applied.
  void scaleSelectsBy(float3& delta, bool checkCollisions, bool checkRoom, bool checkSnaps,
                      const float3& modifiers, double radius);
  // A quarter turn about the axis through the centre of the selection box, left being positive.
  void rotateSelects(TAxis axis, bool left);
  // Turns the selection by the angles about center (forward: y, x, z; backward undoes it).
  void rotateSelects(double dx, double dy, double dz, const float3& center, bool fwd);
  // Mirrors the selection within its box.
  void mirrorSelects();
  // Aligns to the room, nearest entities first, each limited by collisions and the room.
  void alignRoom(const T3DAlignment& alignment);
  // Aligns to the last selected entity, which stays where it is.
  void alignSelection(const T3DAlignment& alignment);
  void alignSelectsToBox(const TBox& box, const T3DAlignment& alignment, bool inRoom);
  // Spaces the aligned coordinates evenly between the first and the last selected entity (more
  // than two selected).
  void distanceSelection(const T3DAlignment& alignment);
  // Makes the gaps between neighbouring boxes equal between the first and the last selected
  // entity (more than two selected).
  void distributeSelection(TAxis axis);

  // ---- Events of the dimensions and the cameras (nothing while loading) -----------------------

  // With ufData the project changed (a step); the event goes on to the container's targets.
  void dimensionsChanged(INDimensions* sender, TNUpdateFlags flags) override;
  // A camera added, removed or renamed, or the list reset: the project counts as modified.
  void viewAdded(INViews* list, std::int32_t index) override;
  void viewRemoved(INViews* list, std::int32_t index) override;
  void viewRenamed(INViews* list, std::int32_t index) override;
  void viewsReset(INViews* list) override;
  // The current camera moved: the project may be saved but is not modified.
  void viewChanged(INView* view) override;

  // The update bracket: the undo buffer's around the selection's.
  void beginUpdate() override;
  void endUpdate() override;
  void changed(TNUpdateFlags flags) override;

  // ---- Files and undo snapshots ----------------------------------------------------------------

  // Replaces the project by a project stream ("PSTS"). A wrong signature or version fails before
  // anything changed; later failures leave what was read (the file loads below restore it).
  void loadFromStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags, IYield* yield);
  void saveToStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags);
  // Loads a project file; on failure the project and its undo history are as they were and the
  // error goes on. batch runs on the project read.
  void loadFromFile(const std::string& fileName, IBatchProcessor* batch, IYield* yield);
  // Saves in the current file version; unless AsCopy, the saved state becomes the unmodified one.
  void saveToFile(const std::string& fileName, bool Backup, bool AsCopy);
  // As loadFromFile, from an undo file.
  void loadFromUndo(const std::string& fileName, IBatchProcessor* batch, IYield* yield);
  void loadUndoFile(const std::string& fileName) override;
  void saveUndoFile(const std::string& fileName) override;
  // The undo snapshot the undo buffer takes, with notes on where its top-level elements lie. The
  // records of elements unchanged since the last snapshot are copied from it; the bytes are those
  // saveToStream writes with UndoSnapshotFlag.
  std::shared_ptr<const TUndoStateNotes> saveUndoState(TStream& stream);
  // The objects the last undo snapshot wrote rather than copied.
  std::int64_t getSnapshotObjectsWritten() const noexcept { return _snapshotObjectsWritten; }

  // Adds the entities of a selection stream ("PSTO") as new top-level entities and selects exactly
  // them. On failure the entities read go again, and the selection, the last found and the version
  // text are as before; the error goes on.
  void loadSelectsFromStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags,
                             IYield* yield);
  // The selected entities, in selection order, as a selection stream.
  void saveSelectsToStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags);
  // Inserts an element file as the new selection; batch runs on it. A single entity takes the
  // file's name as its origin. A failure (the batch's too) leaves the project as it was. The
  // plug-ins' selection-load hooks run before and after, the latter also after a failure.
  void loadSelectsFromFile(const std::string& fileName, IBatchProcessor* batch, IYield* yield);
  // Saves the selection as an element file in the current file version; a single entity takes the
  // file's name as its origin.
  void saveSelectsToFile(const std::string& fileName, bool Backup);

  // ---- Clipboard and clone (through EntityClipboard; nothing without it) -----------------------

  // Writes the selection to the clipboard's data file and puts the file's path on the clipboard.
  // A failure raises and leaves the previous data file and clipboard.
  void copySelects();
  // Inserts the clipboard's entities as the new selection, the centre of their box on offset. A
  // failure raises and adds nothing.
  void pasteSelects(const TVector_4& offset);
  // Duplicates the selection: the originals move by distance, the copies stay where the originals
  // were and become the selection. A failure raises and leaves the originals, without a copy.
  void clone(const float3& distance);
  void clone() { clone(float3{}); }
  // An exact copy, then the copies move by the copy offset along the two axes in the face's plane.
  void clone(TFace face);

  // ---- Properties ------------------------------------------------------------------------------

  IEntityList* getEntities() const noexcept { return _entities.get(); }
  ISelectedEntityList* getSelection() const noexcept { return _selection.get(); }
  TEntity* getLastFound() const noexcept { return _lastFound; }
  bool getNeedsUpdate() const noexcept { return _updateFlag; }
  // Reads the needs-update flag and clears it.
  bool getUpdateFlag() noexcept { return std::exchange(_updateFlag, false); }
  // Gives the box to the current camera's view too, and changes the project.
  void setWorkingBox(const TBox& box);
  TStreamable* getRoomInfo() const noexcept { return _roomInfo.get(); }
  TStreamable* getProjectInfo() const noexcept { return _projectInfo.get(); }
  TStreamable* getPriceInfo() const noexcept { return _priceInfo.get(); }
  INCameras* getCameras() const noexcept { return _cameras.get(); }
  const std::string& getVersionStr() const noexcept { return _versionStr; }
  bool getLoading() const noexcept { return _loading; }
  std::int32_t getRevisionLockCount() const noexcept { return _revision_lock._count; }
  const TGUID& getSelectionRevision() const noexcept { return _selection_revision; }
  INDimensions* getNdimensions() const noexcept { return _ndimensions.get(); }
  bool getCollide_hidden() const noexcept { return _collide_hidden; }
  void setCollide_hidden(bool value) noexcept { _collide_hidden = value; }
  INProject* getNProject() noexcept { return &_nproject; }
  // The selection service: what plug-ins and the selection hooks are given.
  INSelection* getNSelection() const noexcept { return _nselectionFace; }

 protected:
  ~TContainer() override;

  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  class TUndoFace;
  struct TProjectSnapshot;
  struct TSnapshotNotes;
  struct TKeptElements;
  // What a failed element load puts back.
  struct TSelectionState {
    std::vector<TEntity*> selected;
    TEntity* lastFound;
    std::string versionStr;
    std::int32_t childCount;  // the top-level entities before the load
  };

  // Whether a top-level entity is shown and whether anything below the project is hidden, kept
  // while HiddenStateRevision stands: getValidCommands asks on every refresh.
  struct THiddenState {
    std::uint64_t revision = 0;
    bool anyShown = false;
    bool somethingHidden = false;
  };
  const THiddenState& hiddenState();

  // The selection list's change handler: a new selection revision, the collision flags, then the
  // selection's listeners.
  void onSelectionChanged();
  // The rotation of both rotateSelects: the entities turn about center, then the selection moves
  // back so that its box centre is on center.
  void unselectDescendants(TGroup& group);
  // Takes the entities out of _entities in one pass.
  void dropEntities(const std::unordered_set<TEntity*>& leaving);
  // Steps 1 and 2 of moveSelectsBy: per axis with a move, the selected entities' move tests, then
  // the room.
  void limitSelectionMove(const std::vector<TEntity*>& selected, float3& delta, bool checkCollisions,
                          bool checkRoom);
  void rotateSelectsAbout(const float3& center, bool fwd, double dx, double dy, double dz);
  // Moves each entity of the selection, taken out of the selection's way, by what offset gives it,
  // and puts every selected flag back, also when a step fails.
  void moveEachSelected(const std::vector<TEntity*>& order, const std::function<float3(TEntity*)>& offset);
  // An information object of the class, made fresh.
  static TStreamablePtr<TStreamable> newInfo(const TStreamableClass* infoClass);
  // Frees the room, project and price information and makes them anew.
  void renewInfos();
  // Reads an information object of the class into the field; one that fails is replaced by a fresh
  // one before the error goes on.
  void readInfo(IClassReader& reader, TStreamablePtr<TStreamable>& field, TObjectCheck check,
                const TStreamableClass* infoClass);
  // A project entity of a stored reference (nullptr stays nullptr); anything else is damage.
  TEntity* ownEntity(TStreamable* obj);
  IPtr<IUndoBuffer> newUndoBuffer();

  // The frame of loadFromFile and loadFromUndo: read runs with a new undo buffer; on success that
  // buffer takes the loaded state as its first snapshot, on failure the project and its buffer are
  // put back as they were.
  void loadProject(IBatchProcessor* batch, const std::function<void()>& read);
  void takeSnapshot(TProjectSnapshot& snapshot);
  void restoreSnapshot(TProjectSnapshot& snapshot);
  // An undo or redo step: reads the snapshot, or logs why it could not and raises (the undo buffer
  // then has the state shown before read back).
  void loadUndoState(TStream& stream);
  // The records of the snapshot just written (from origin in the stream) that the next one may
  // copy: the standalone ones of entities that took no stamp after stamps; in last's storage.
  std::shared_ptr<TKeptElements> keepElements(TStream& stream, std::int64_t origin,
                                              const TRecordLayout& layout, const TSnapshotNotes& notes,
                                              const std::vector<TEntity*>& stored, std::uint64_t stamps,
                                              std::shared_ptr<TKeptElements> last);
  // An undo or redo step: the elements that the state shown and the state wanted share stay, and
  // only the others are read, each into the element at its place where that can read itself again
  // (TEntity::canReadAgain) and into a new entity elsewhere; when the notes do not allow that, or
  // it fails, the state is read whole (loadUndoState).
  void loadUndoStep(TStream& stream, const TUndoStepStates& states);
  // The part of loadUndoStep that reads only what changed; false, with nothing changed, when the
  // notes do not allow it.
  bool readChangedElements(TStream& stream, const TUndoStepStates& states, const TSnapshotNotes& wanted,
                           const TSnapshotNotes& shown);
  // The top-level entities a stored project holds.
  std::vector<TEntity*> storedChildren() const;
  // _entities in the order a fresh read registers the entities: the tree's leaves, depth first.
  void listEntitiesAnew();
  // What the stored form holds after the group part.
  void readOwnFields(IClassReader& reader);
  TSelectionState keepSelection() const;
  // Frees the top-level entities added since the state was kept and puts the selection back.
  void restoreSelection(const TSelectionState& state);

  IPtr<IEntityList> _entities;
  IPtr<ISelectedEntityList> _selection;
  TEntity* _lastFound = nullptr;  // not owned
  bool _updateFlag = false;
  TBox _workingBox;
  IPtr<IUndoBuffer> _undoBuffer;
  TStreamablePtr<TStreamable> _roomInfo;
  TStreamablePtr<TStreamable> _projectInfo;
  TStreamablePtr<TStreamable> _priceInfo;
  IPtr<INCameras> _cameras;
  std::string _versionStr;
  bool _loading = false;
  TSimpleLock _revision_lock;
  TGUID _selection_revision;
  IPtr<INDimensions> _ndimensions;
  bool _collide_hidden = false;
  std::optional<THiddenState> _hiddenState;
  // The records of the last undo snapshot's elements, for the next one to copy.
  std::shared_ptr<TKeptElements> _keptElements;
  std::int64_t _snapshotObjectsWritten = 0;
  // While deleteSelects frees entities: those that left, for _entities to drop at the end.
  std::unordered_set<TEntity*>* _leaving = nullptr;

  bool _needs_undo;
  // The undo buffer's source; it does not count on the container.
  IPtr<TUndoFace> _undoFace;
  TProjectFace _nproject{*this};
  // The selection service's own identity, which does not count the container, and its face.
  IPtr<IInterface> _nselection;
  INSelection* _nselectionFace = nullptr;
};

}  // namespace quorix
