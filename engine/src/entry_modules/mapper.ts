// The tarvex_mapper extension's entry module: the global `mapper` and the class `Area`, a thin
// layer over the mapper ops. Ids of areas, exits, labels and shapes are [hi, lo] pairs (each
// half a Number below 2^53, else a BigInt) that scripts pass back unchanged; every fault is the
// op's, thrown or rejected at the call that caused it.
import {
    op_tarvex_mapper_add_room_tag,
    op_tarvex_mapper_create_area,
    op_tarvex_mapper_create_label,
    op_tarvex_mapper_create_room,
    op_tarvex_mapper_create_room_exit,
    op_tarvex_mapper_create_shape,
    op_tarvex_mapper_delete_area,
    op_tarvex_mapper_delete_label,
    op_tarvex_mapper_delete_room,
    op_tarvex_mapper_delete_room_exit,
    op_tarvex_mapper_delete_shape,
    op_tarvex_mapper_export_area,
    op_tarvex_mapper_find_nearest_room_in_area,
    op_tarvex_mapper_find_nearest_room_with_tags,
    op_tarvex_mapper_find_room_by_external_id,
    op_tarvex_mapper_get_area_by_id,
    op_tarvex_mapper_get_area_id,
    op_tarvex_mapper_get_area_is_ephemeral,
    op_tarvex_mapper_get_area_labels,
    op_tarvex_mapper_get_area_name,
    op_tarvex_mapper_get_area_next_room_number,
    op_tarvex_mapper_get_area_property,
    op_tarvex_mapper_get_area_room_by_number,
    op_tarvex_mapper_get_area_shapes,
    op_tarvex_mapper_get_current_location,
    op_tarvex_mapper_get_path_between_rooms,
    op_tarvex_mapper_get_room_area_id,
    op_tarvex_mapper_get_room_color,
    op_tarvex_mapper_get_room_description,
    op_tarvex_mapper_get_room_exits,
    op_tarvex_mapper_get_room_external_id,
    op_tarvex_mapper_get_room_level,
    op_tarvex_mapper_get_room_number,
    op_tarvex_mapper_get_room_property,
    op_tarvex_mapper_get_room_tags,
    op_tarvex_mapper_get_room_title,
    op_tarvex_mapper_get_room_x,
    op_tarvex_mapper_get_room_y,
    op_tarvex_mapper_has_tag,
    op_tarvex_mapper_import_areas,
    op_tarvex_mapper_list_area_ids,
    op_tarvex_mapper_list_area_room_numbers,
    op_tarvex_mapper_list_rooms_by_title_and_description,
    op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits,
    op_tarvex_mapper_remove_room_tag,
    op_tarvex_mapper_rename_area,
    op_tarvex_mapper_rescue_room_by_external_id,
    op_tarvex_mapper_set_area_property,
    op_tarvex_mapper_set_current_location,
    op_tarvex_mapper_set_label,
    op_tarvex_mapper_set_room_color,
    op_tarvex_mapper_set_room_description,
    op_tarvex_mapper_set_room_exit,
    op_tarvex_mapper_set_room_external_id,
    op_tarvex_mapper_set_room_level,
    op_tarvex_mapper_set_room_property,
    op_tarvex_mapper_set_room_title,
    op_tarvex_mapper_set_room_x,
    op_tarvex_mapper_set_room_y,
    op_tarvex_mapper_set_shape,
    op_tarvex_mapper_update_room,
    op_tarvex_mapper_update_rooms,
} from "ext:core/ops";

type Any = any;

class Room {
    #host: Any;
    constructor(host: Any) {
        this.#host = host;
    }
    get room_number(): number {
        return op_tarvex_mapper_get_room_number(this.#host);
    }
    get area_id(): Any {
        return op_tarvex_mapper_get_room_area_id(this.#host);
    }
    get title(): string {
        return op_tarvex_mapper_get_room_title(this.#host);
    }
    get externalId(): string | undefined {
        return op_tarvex_mapper_get_room_external_id(this.#host) ?? undefined;
    }
    get description(): string {
        return op_tarvex_mapper_get_room_description(this.#host);
    }
    get level(): number {
        return op_tarvex_mapper_get_room_level(this.#host);
    }
    get x(): number {
        return op_tarvex_mapper_get_room_x(this.#host);
    }
    get y(): number {
        return op_tarvex_mapper_get_room_y(this.#host);
    }
    get color(): string {
        return op_tarvex_mapper_get_room_color(this.#host);
    }
    get exits(): Any[] {
        return op_tarvex_mapper_get_room_exits(this.#host);
    }
    get tags(): string[] {
        return op_tarvex_mapper_get_room_tags(this.#host);
    }
    data(key: string): string | undefined {
        return op_tarvex_mapper_get_room_property(this.#host, key);
    }
    hasTag(tag: string): boolean {
        return op_tarvex_mapper_has_tag(this.#host, tag);
    }
    update(fields: Any): void {
        op_tarvex_mapper_update_room(this.area_id, this.room_number, fields);
    }
    toString(): string {
        return String(this.#host);
    }
}

class Area {
    #host: Any;
    constructor(host: Any) {
        this.#host = host;
    }
    get id(): Any {
        return op_tarvex_mapper_get_area_id(this.#host);
    }
    get name(): string {
        return op_tarvex_mapper_get_area_name(this.#host);
    }
    get room_numbers(): number[] {
        return op_tarvex_mapper_list_area_room_numbers(this.#host) ?? [];
    }
    get isEphemeral(): boolean {
        return op_tarvex_mapper_get_area_is_ephemeral(this.#host) === true;
    }
    get next_room_number(): number {
        return op_tarvex_mapper_get_area_next_room_number(this.#host);
    }
    get labels(): Any[] {
        return op_tarvex_mapper_get_area_labels(this.#host);
    }
    get shapes(): Any[] {
        return op_tarvex_mapper_get_area_shapes(this.#host);
    }
    /// A room the area lacks is the op's own null.
    room(number: number): Room | null {
        const host = op_tarvex_mapper_get_area_room_by_number(this.#host, number);
        return host == null ? host : new Room(host);
    }
    data(key: string): string | undefined {
        return op_tarvex_mapper_get_area_property(this.#host, key);
    }
    toString(): string {
        return String(this.#host);
    }
}

const areaId = (area: Any): Any => (area instanceof Area ? area.id : area);
const roomNumber = (room: Any): Any => (room instanceof Room ? room.room_number : room);

function areaById(id: Any): Area {
    return new Area(op_tarvex_mapper_get_area_by_id(id));
}

/// A [area id, room number] reference as a `Room`; none stays undefined.
function roomOf(reference: Any): Any {
    if (reference == null) return undefined;
    const [area, number] = reference;
    return areaById(area).room(number);
}

function findNearestRoomWithTags(from: Any, filter: Any): Room | undefined {
    const all = filter?.all ?? [];
    const none = filter?.none ?? [];
    return roomOf(
        op_tarvex_mapper_find_nearest_room_with_tags(from.area_id, from.room_number, all, none),
    );
}

const roomSetter = (op: (area: Any, room: Any, value: Any) => void) =>
    (area: Any, room: Any, value: Any) => op(areaId(area), roomNumber(room), value);

const mapper = Object.freeze({
    async createArea(name: Any, options?: Any): Promise<Area> {
        return new Area(await op_tarvex_mapper_create_area(name, options?.ephemeral === true));
    },
    setCurrentLocation(area: Any, room?: Any): void {
        op_tarvex_mapper_set_current_location(areaId(area), room === undefined ? null : roomNumber(room));
    },
    getCurrentLocation(): Any {
        const location = op_tarvex_mapper_get_current_location();
        if (location == null) return undefined;
        const [area, room] = location;
        return { area, room: room ?? undefined };
    },
    get areas(): Area[] {
        return op_tarvex_mapper_list_area_ids().map(areaById);
    },
    getAreaById: (id: Any) => areaById(areaId(id)),
    getPathBetweenRooms: (fromArea: Any, fromRoom: Any, toArea: Any, toRoom: Any) =>
        op_tarvex_mapper_get_path_between_rooms(
            areaId(fromArea),
            roomNumber(fromRoom),
            areaId(toArea),
            roomNumber(toRoom),
        ),
    listRoomsByTitleAndDescription: (title: Any, description: Any) =>
        op_tarvex_mapper_list_rooms_by_title_and_description(title, description).map(roomOf),
    listRoomsByTitleDescriptionAndVisibleExits: (title: Any, description: Any, exits: Any) =>
        op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits(
            title,
            description,
            exits,
        ).map(roomOf),
    renameArea: (area: Any, name: Any) => op_tarvex_mapper_rename_area(areaId(area), name),
    deleteArea: (area: Any) => op_tarvex_mapper_delete_area(areaId(area)),
    setRoomTitle: roomSetter(op_tarvex_mapper_set_room_title),
    setRoomDescription: roomSetter(op_tarvex_mapper_set_room_description),
    setRoomColor: roomSetter(op_tarvex_mapper_set_room_color),
    setRoomLevel: roomSetter(op_tarvex_mapper_set_room_level),
    setRoomX: roomSetter(op_tarvex_mapper_set_room_x),
    setRoomY: roomSetter(op_tarvex_mapper_set_room_y),
    setRoomProperty: (area: Any, room: Any, name: unknown, value: unknown) =>
        op_tarvex_mapper_set_room_property(areaId(area), roomNumber(room), name, value),
    setAreaProperty: (area: Any, name: unknown, value: unknown) =>
        op_tarvex_mapper_set_area_property(areaId(area), name, value),
    addRoomTag: roomSetter(op_tarvex_mapper_add_room_tag),
    removeRoomTag: roomSetter(op_tarvex_mapper_remove_room_tag),
    findNearestRoomWithTag: (from: Any, tag: Any) => findNearestRoomWithTags(from, { all: [tag] }),
    findNearestRoomWithTags,
    findNearestRoomInArea: (from: Any, area: Any) =>
        roomOf(op_tarvex_mapper_find_nearest_room_in_area(from.area_id, from.room_number, areaId(area))),
    findRoomByExternalId: (externalId: unknown) =>
        roomOf(op_tarvex_mapper_find_room_by_external_id(externalId)),
    rescueRoomByExternalId: (externalId: unknown) =>
        op_tarvex_mapper_rescue_room_by_external_id(externalId),
    setRoomExternalId: roomSetter(op_tarvex_mapper_set_room_external_id),
    createRoom: (area: Any, fields: Any) => op_tarvex_mapper_create_room(areaId(area), fields),
    updateRoom: (area: Any, room: Any, fields: Any) =>
        op_tarvex_mapper_update_room(areaId(area), roomNumber(room), fields),
    updateRooms: (area: Any, updates: Any) => op_tarvex_mapper_update_rooms(areaId(area), updates),
    createRoomExit: (area: Any, room: Any, exit: Any) =>
        op_tarvex_mapper_create_room_exit(areaId(area), roomNumber(room), exit),
    setRoomExit: (area: Any, room: Any, exitId: Any, updates: Any) =>
        op_tarvex_mapper_set_room_exit(areaId(area), roomNumber(room), exitId, updates),
    deleteRoom: (area: Any, room: Any) => op_tarvex_mapper_delete_room(areaId(area), roomNumber(room)),
    deleteRoomExit: (area: Any, room: Any, exitId: Any) =>
        op_tarvex_mapper_delete_room_exit(areaId(area), roomNumber(room), exitId),
    createLabel: (area: Any, label: Any) => op_tarvex_mapper_create_label(areaId(area), label),
    createShape: (area: Any, shape: Any) => op_tarvex_mapper_create_shape(areaId(area), shape),
    setLabel: (area: Any, id: Any, updates: Any) => op_tarvex_mapper_set_label(areaId(area), id, updates),
    setShape: (area: Any, id: Any, updates: Any) => op_tarvex_mapper_set_shape(areaId(area), id, updates),
    deleteLabel: (area: Any, id: Any) => op_tarvex_mapper_delete_label(areaId(area), id),
    deleteShape: (area: Any, id: Any) => op_tarvex_mapper_delete_shape(areaId(area), id),
    exportArea: (area: Any) => op_tarvex_mapper_export_area(areaId(area)),
    importAreas: (areas: Any) => op_tarvex_mapper_import_areas(areas),
    async importArea(area: Any): Promise<Any> {
        const ids = await op_tarvex_mapper_import_areas([area]);
        return ids[0];
    },
});

for (const [name, value] of [
    ["mapper", mapper],
    ["Area", Area],
] as const) {
    Object.defineProperty(globalThis, name, {
        value,
        enumerable: false,
        writable: false,
        configurable: false,
    });
}

export type MapperImpl = typeof mapper;
export type AreaImpl = Area;
export type RoomImpl = Room;
export type ExitImpl = {
    readonly id: Any;
    readonly from_direction: string;
    readonly from_area_id: Any;
    readonly from_room_number: number;
    readonly to_direction: string | null;
    readonly to_area_id: Any;
    readonly to_room_number: number | null;
    readonly is_hidden: boolean;
    readonly is_closed: boolean;
    readonly is_locked: boolean;
    readonly weight: number;
    readonly command: string | null;
    readonly style: string;
    readonly color: string | null;
};
