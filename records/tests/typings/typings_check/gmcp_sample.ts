import { events, gmcp as control } from "tarvex:core";
import gmcp from "tarvex:state/gmcp";
import { ready } from "tarvex:events/gmcp";
import { room } from "tarvex:events/map";
import { receive } from "tarvex:events/sys";

// Following the game's room over GMCP, the way a player finds it in the declarations.
const seen: string[] = [];
ready.on(() => control.enableModule("Room", 1));
const watching = gmcp.watch((tree) => {
  const info = tree?.Room?.Info;
  if (info !== undefined) seen.push(String(info.num));
});
gmcp.onWrite("Room", (path: string) => seen.push(path));
room.on(({ areaId, roomNumber }) => seen.push(areaId + (roomNumber ?? "")));
receive.once().then(({ text }) => seen.push(text));
events.lookup<{ text: string }>("sys", "receive").on((line) => seen.push(line.text));
watching.off();
const before: Record<string, any> | undefined = gmcp.previousValue;
void before;
