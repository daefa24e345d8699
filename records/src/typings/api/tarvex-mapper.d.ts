// =============================================================================
//  tarvex mapper -- TypeScript declarations  (GENERATED -- DO NOT EDIT)
// =============================================================================
//  tarvex writes and overwrites this file every time a session starts. It
//  teaches TypeScript-aware editors about the `mapper` API: the session's map
//  of areas, rooms, exits, labels and shapes.
//
//  Scripts reach `mapper` as the named export of "tarvex:core"
//  (import { mapper } from "tarvex:core"), as the `mapper` member of that
//  module's default export, and as the deprecated ambient global `mapper`
//  (with the global class `Area`).
//
//  The declarations below are global ambient ones, with no module
//  declaration, so the names are visible both to bare `mapper` use and to the
//  `mapper` member of the core declaration file. Edits made here are lost on
//  the next launch.
// =============================================================================

// ---------------------------------------------------------------- Identifiers

/**
 * An area's id: the two 64-bit halves of its UUID (each a number below 2^53
 * and a bigint from there up at run time). Opaque: take it from one call and
 * hand it back unchanged. Not the UUID text the "map:room" event carries.
 */
type AreaId = readonly [number, number];
/** A room's number within its area (a 32-bit integer). */
type RoomNumber = number;
/** An exit's id; the same form as `AreaId`, opaque. */
type ExitId = readonly [number, number];
/** A label's id; the same form as `AreaId`, opaque. */
type LabelId = readonly [number, number];
/** A shape's id; the same form as `AreaId`, opaque. */
type ShapeId = readonly [number, number];

/** The direction an exit leaves its room in. */
type ExitDirection =
  | "North" | "East" | "South" | "West" | "Up" | "Down"
  | "Northeast" | "Northwest" | "Southeast" | "Southwest"
  | "In" | "Out" | "Special" | "Other";

/** How an exit is drawn. */
type ExitStyle = "Normal" | "Dashed" | "Dotted" | "Meandering" | "Stub";

/**
 * A whole area as one value: made by `exportArea`, taken by `importArea` and
 * `importAreas`. Ids inside it are UUID texts, not `AreaId` pairs.
 */
type AreaJson = Record<string, any>;

// ------------------------------------------------------------ Labels + shapes

/** A label's horizontal text alignment. */
type LabelHorizontalAlign = "Left" | "Center" | "Right";
/** A label's vertical text alignment. */
type LabelVerticalAlign = "Top" | "Center" | "Bottom";
/** A shape's kind. */
type ShapeKind = "Rectangle" | "RoundedRectangle";

/** A new label. Every number must be finite. */
interface LabelArgs {
  /** Left edge, in map units (required). */
  x: number;
  /** Top edge, in map units (required). */
  y: number;
  /** Width (required). */
  width: number;
  /** Height (required). */
  height: number;
  /** The text (required). */
  text: string;
  /** Map level; default 0. */
  level?: number;
  /** Default "Center". */
  horizontal_alignment?: LabelHorizontalAlign;
  /** Default "Center". */
  vertical_alignment?: LabelVerticalAlign;
  /** A CSS colour; default "#ffffff". */
  color?: string;
  /** A CSS colour; omitted for no background. */
  background_color?: string;
  /** In pixels; default 16. */
  font_size?: number;
  /** 100 to 900; default 400. */
  font_weight?: number;
}

/** Changes to a label: a member left out is unchanged; null cannot clear one. */
type LabelUpdates = Partial<LabelArgs>;

/** A new shape. Every number must be finite. */
interface ShapeArgs {
  /** Left edge (required). */
  x: number;
  /** Top edge (required). */
  y: number;
  /** Width (required). */
  width: number;
  /** Height (required). */
  height: number;
  /** Map level; default 0. */
  level?: number;
  /** A CSS colour; omitted for no fill. */
  background_color?: string;
  /** A CSS colour; omitted for no outline. */
  stroke_color?: string;
  /** Default "Rectangle". */
  shape_type?: ShapeKind;
  /** Corner radius of a rounded rectangle; default 0. */
  border_radius?: number;
  /** Outline width; when omitted the storage chooses. */
  stroke_width?: number;
}

/** Changes to a shape: a member left out is unchanged; a colour cannot be taken away. */
type ShapeUpdates = Partial<ShapeArgs>;

/** A label as `Area.labels` reads it back. */
interface Label {
  readonly id: LabelId;
  readonly level: number;
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly horizontal_alignment: LabelHorizontalAlign;
  readonly vertical_alignment: LabelVerticalAlign;
  readonly text: string;
  readonly color: string;
  /** "" when the label has no background. */
  readonly background_color: string;
  readonly font_size: number;
  readonly font_weight: number;
}

/** A shape as `Area.shapes` reads it back. */
interface Shape {
  readonly id: ShapeId;
  readonly level: number;
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  /** null when the shape has no fill. */
  readonly background_color: string | null;
  /** null when the shape has no outline. */
  readonly stroke_color: string | null;
  readonly shape_type: ShapeKind;
  readonly border_radius: number;
  readonly stroke_width: number;
}

// ---------------------------------------------------------------------- Rooms

/** Fields of a new room; every member optional, every number finite. */
interface CreateRoomParams {
  title?: string;
  description?: string;
  /** Map level or z-layer. */
  level?: number;
  x?: number;
  y?: number;
  /** A CSS colour. */
  color?: string;
  /**
   * The server's own room id, as games send it over GMCP or MSDP; the empty
   * string clears a binding.
   */
  externalId?: string;
}

/** The same record as `CreateRoomParams`: a member left out is unchanged. */
type UpdateRoomParams = CreateRoomParams;

/** A new exit. */
interface ExitArgs {
  /** Required. */
  from_direction: ExitDirection;
  /** The direction on the destination's side. */
  to_direction?: ExitDirection;
  to_area_id?: AreaId;
  to_room_number?: RoomNumber;
  /** Only true sets a flag; default false. */
  is_hidden?: boolean;
  is_closed?: boolean;
  is_locked?: boolean;
  /** Path-finding cost; default 1. */
  weight?: number;
  /** Sent to walk the exit; default: the direction's name. */
  command?: string;
  /** Applied on creation. */
  style?: ExitStyle;
  /** Accepted and dropped on creation: set it afterwards with `setRoomExit`. */
  color?: string;
}

/** Changes to an exit: a member left out is unchanged; null cannot clear one. */
type ExitUpdates = Partial<ExitArgs>;

/** An exit as `Room.exits` reads it back; every link is null when unset. */
interface Exit {
  readonly id: ExitId;
  readonly from_direction: ExitDirection;
  readonly from_area_id: AreaId;
  readonly from_room_number: RoomNumber;
  readonly to_direction: ExitDirection | null;
  readonly to_area_id: AreaId | null;
  readonly to_room_number: RoomNumber | null;
  readonly is_hidden: boolean;
  readonly is_closed: boolean;
  readonly is_locked: boolean;
  /** Path-finding cost. */
  readonly weight: number;
  /** null: the exit is walked by the name of `from_direction`. */
  readonly command: string | null;
  readonly style: ExitStyle;
  /** null: the default colour. */
  readonly color: string | null;
}

/**
 * A room as it stood when its `Area` was fetched: later changes show only
 * through an area fetched again.
 */
interface Room {
  readonly room_number: RoomNumber;
  readonly area_id: AreaId;
  readonly title: string;
  /** The bound server room id, or undefined. */
  readonly externalId: string | undefined;
  readonly description: string;
  readonly level: number;
  readonly x: number;
  readonly y: number;
  /** A CSS colour string. */
  readonly color: string;
  readonly exits: Exit[];
  /** Upper-case and sorted. */
  readonly tags: string[];
  /** The property's text, or undefined when unset. */
  data(key: string): string | undefined;
  /** Whether the room carries the tag, compared without regard to case. */
  hasTag(tag: string): boolean;
  /** `mapper.updateRoom` with this room's area and number. */
  update(fields: UpdateRoomParams): void;
  toString(): string;
}

// ---------------------------------------------------------------------- Areas

/** A session map: it lives only for this session, is never saved or synced. */
interface CreateAreaOptions {
  ephemeral?: boolean;
}

/**
 * A map area as it stood when it was fetched. Scripts get areas from `mapper`
 * and never construct one; the global `Area` serves `instanceof` tests.
 */
declare class Area {
  private constructor();
  readonly id: AreaId;
  readonly name: string;
  readonly room_numbers: RoomNumber[];
  /** Whether the area is a session map now. */
  readonly isEphemeral: boolean;
  /** One above the highest room number (1 for an area without rooms). */
  readonly next_room_number: RoomNumber;
  readonly labels: Label[];
  readonly shapes: Shape[];
  /** The room, or null when the area has none of that number. */
  room(roomNumber: RoomNumber): Room | null;
  /** The property's text, or undefined when unset. */
  data(key: string): string | undefined;
  toString(): string;
}

// ----------------------------------------------------------------- The mapper

/**
 * The session's map. Write members need the "write" mapper capability, the
 * others "read" (a sandboxed package lists them under `mapper`); a session
 * without a mapper refuses map work with "Mapper not enabled in this session".
 */
interface Mapper {
  /** A new area (a session map when `options.ephemeral` is exactly true). */
  createArea(name: string, options?: CreateAreaOptions): Promise<Area>;
  /** Says where the player is; scripts see it as the "map:room" event later. */
  setCurrentLocation(areaId: AreaId, roomNumber?: RoomNumber): void;
  /** Where the player was last said to be. */
  getCurrentLocation(): { area: AreaId; room: RoomNumber | undefined } | undefined;
  /** The areas this session shows (active and not assigned to other servers only). */
  readonly areas: Area[];
  /** Any loaded area, shown or not; throws "Area not found" otherwise. */
  getAreaById(id: AreaId): Area;
  /**
   * The cheapest route, both ends included; [] when there is none. Maps the
   * user does not own cost four times as much.
   */
  getPathBetweenRooms(fromAreaId: AreaId | Area, fromRoomNumber: RoomNumber | Room,
                      toAreaId: AreaId | Area, toRoomNumber: RoomNumber | Room): Array<[AreaId, RoomNumber]>;
  /** Rooms of the shown areas whose title and description match exactly. */
  listRoomsByTitleAndDescription(title: string, description: string): Room[];
  /** As above, whose visible (not hidden) exits are exactly the given directions. */
  listRoomsByTitleDescriptionAndVisibleExits(title: string, description: string,
                                             visibleExitDirections: ExitDirection[]): Room[];
  renameArea(area: Area | AreaId, name: string): void;
  deleteArea(area: Area | AreaId): void;
  setRoomTitle(area: Area | AreaId, room: Room | RoomNumber, title: string): void;
  setRoomDescription(area: Area | AreaId, room: Room | RoomNumber, description: string): void;
  setRoomColor(area: Area | AreaId, room: Room | RoomNumber, color: string): void;
  setRoomLevel(area: Area | AreaId, room: Room | RoomNumber, level: number): void;
  setRoomX(area: Area | AreaId, room: Room | RoomNumber, x: number): void;
  setRoomY(area: Area | AreaId, room: Room | RoomNumber, y: number): void;
  setRoomProperty(area: Area | AreaId, room: Room | RoomNumber, name: string, value: string): void;
  setAreaProperty(area: Area | AreaId, name: string, value: string): void;
  /** Tags are trimmed and upper-cased. */
  addRoomTag(area: Area | AreaId, room: Room | RoomNumber, tag: string): void;
  removeRoomTag(area: Area | AreaId, room: Room | RoomNumber, tag: string): void;
  /** The nearest reachable room carrying the tag; the start room counts. */
  findNearestRoomWithTag(from: Room, tag: string): Room | undefined;
  /** The nearest reachable room with every tag of `all` and none of `none`. */
  findNearestRoomWithTags(from: Room, filter: { all?: string[]; none?: string[] }): Room | undefined;
  /** The nearest reachable room of the area; the start room counts. */
  findNearestRoomInArea(from: Room, area: Area | AreaId): Room | undefined;
  /** The room bound to the server's room id, own maps first. */
  findRoomByExternalId(externalId: string): Room | undefined;
  /** Whether a map shown only on other servers has the room; offers that map here. */
  rescueRoomByExternalId(externalId: string): boolean;
  setRoomExternalId(area: Area | AreaId, room: Room | RoomNumber, externalId: string): void;
  /** A new room numbered one above the highest; its number. */
  createRoom(area: Area | AreaId, params: CreateRoomParams): RoomNumber;
  updateRoom(area: Area | AreaId, room: Room | RoomNumber, fields: UpdateRoomParams): void;
  /** All pairs in one write; one bad pair changes nothing. */
  updateRooms(area: Area | AreaId, updates: Array<[RoomNumber, UpdateRoomParams]>): void;
  /** The new exit's id once storage holds it; the colour is dropped. */
  createRoomExit(area: Area | AreaId, room: Room | RoomNumber, exit: ExitArgs): Promise<ExitId>;
  setRoomExit(area: Area | AreaId, room: Room | RoomNumber, exitId: ExitId, exit: ExitUpdates): void;
  deleteRoom(area: Area | AreaId, room: Room | RoomNumber): void;
  deleteRoomExit(area: Area | AreaId, room: Room | RoomNumber, exitId: ExitId): void;
  createLabel(area: Area | AreaId, label: LabelArgs): Promise<LabelId>;
  createShape(area: Area | AreaId, shape: ShapeArgs): Promise<ShapeId>;
  deleteLabel(area: Area | AreaId, labelId: LabelId): void;
  deleteShape(area: Area | AreaId, shapeId: ShapeId): void;
  setLabel(area: Area | AreaId, labelId: LabelId, updates: LabelUpdates): void;
  setShape(area: Area | AreaId, shapeId: ShapeId, updates: ShapeUpdates): void;
  /** The whole area as one value; needs copy rights to the area. */
  exportArea(area: Area | AreaId): Promise<AreaJson>;
  /**
   * New areas from exported values, with fresh ids, owned outright and with
   * nothing secret; exits between areas of one call are relinked, others lose
   * their destination. The new ids, in order.
   */
  importAreas(areas: AreaJson[]): Promise<AreaId[]>;
  /** `importAreas` with one value; its new id. */
  importArea(area: AreaJson): Promise<AreaId>;
}

/** @deprecated Import `mapper` from "tarvex:core" instead. */
declare const mapper: Mapper;
