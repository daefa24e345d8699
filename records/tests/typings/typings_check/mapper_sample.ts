import { mapper } from "tarvex:core";

// A script using the whole mapper surface must type-check against the shipped declarations.
async function build(): Promise<void> {
  const area = await mapper.createArea("Keep", { ephemeral: true });
  const number = mapper.createRoom(area, { title: "Hall", x: 1, y: 2, externalId: "1" });
  const exit: ExitId = await mapper.createRoomExit(area, number, { from_direction: "North", weight: 2 });
  mapper.setRoomExit(area.id, number, exit, { is_locked: true });
  const label: LabelId = await mapper.createLabel(area, { x: 0, y: 0, width: 4, height: 1, text: "Hall" });
  mapper.setLabel(area, label, { color: "#ff0" });
  await mapper.createShape(area, { x: 0, y: 0, width: 4, height: 4, shape_type: "RoundedRectangle" });
  const room = area.room(number);
  if (room !== null && room.hasTag("inn")) room.update({ title: "Inn" });
  const nearest: Room | undefined = mapper.findNearestRoomWithTag(room!, "inn");
  const path = mapper.getPathBetweenRooms(area, number, area.id, 2);
  const json: AreaJson = await mapper.exportArea(area);
  const [copy] = await mapper.importAreas([json]);
  mapper.renameArea(copy, "Copy");
  for (const a of mapper.areas) a.labels.forEach((l: Label) => l.text);
  void nearest; void path;
  const here = mapper.getCurrentLocation();
  if (here) mapper.setCurrentLocation(here.area, here.room);
}
void build();
