#!/usr/bin/env python3
"""Generates the bundled default map maps/standard/ (map.tmx, terrain.tsx,
terrain.png, scripts/) and the group map maps/groups/fort1.tmx, in the Tiled
editor's file style so the editor opens and saves them unchanged.

The map is 100 x 100 tiles of 128 pixels (128 x 128 world units): winter in
the north-west, desert in the north-east, swamp in the south-west, summer
grassland in the south-east, a river and two roads between them, a radiation
crater in the desert. Deterministic: running it again writes the same files."""
import os
import random
import struct
import zlib
import base64

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MAP_DIR = os.path.join(ROOT, "maps", "standard")
GROUP_DIR = os.path.join(ROOT, "maps", "groups")
W = H = 100
TILE = 128
PX = W * TILE

# local id: (name, colour, properties)
TILES = [
    ("grass", (86, 160, 60), dict(speed=("float", "1"), friction=("float", "0.8"), temperature=("int", "20"),
                                  radiation=("int", "0"), allow_build=("bool", "true"), biom=("int", "0"))),
    ("sand", (222, 196, 120), dict(speed=("float", "0.9"), friction=("float", "0.6"), temperature=("int", "38"),
                                   radiation=("int", "0"), allow_build=("bool", "true"), biom=("int", "1"))),
    ("snow", (236, 240, 250), dict(speed=("float", "0.8"), friction=("float", "0.2"), temperature=("int", "-15"),
                                   radiation=("int", "0"), allow_build=("bool", "true"), biom=("int", "2"))),
    ("swamp", (70, 96, 64), dict(speed=("float", "0.6"), friction=("float", "0.9"), temperature=("int", "14"),
                                 radiation=("int", "0"), allow_build=("bool", "true"), biom=("int", "3"))),
    ("water", (48, 96, 200), dict(speed=("float", "0.5"), friction=("float", "1"), temperature=("int", "10"),
                                  allow_build=("bool", "false"))),
    ("wasteland", (120, 128, 40), dict(speed=("float", "0.9"), friction=("float", "0.6"), temperature=("int", "30"),
                                       radiation=("int", "6"),
                                       allow_build=("bool", "false"), biom=("int", "1"))),
    ("road", (128, 120, 110), dict(speed=("float", "1.25"), friction=("float", "0.7"), allow_build=("bool", "false"))),
    ("camp", (170, 120, 80), dict(speed=("float", "1"), friction=("float", "0.8"), temperature=("int", "22"),
                                  allow_build=("bool", "false"),
                                  allow_recover=("bool", "true"))),
]
GRASS, SAND, SNOW, SWAMP, WATER, WASTE, ROAD, CAMP = range(8)


def png(path, width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def tileset_image(path):
    cols = 4

    def pixel(x, y):
        local = (y // TILE) * cols + x // TILE
        r, g, b = TILES[local][1]
        shade = 12 if (x // 16 + y // 16) % 2 else 0  # a light checker so tiles are told apart
        return (max(r - shade, 0), max(g - shade, 0), max(b - shade, 0))

    png(path, cols * TILE, 2 * TILE, pixel)


def ground():
    rng = random.Random(7)
    g = [[GRASS] * W for _ in range(H)]  # g[row][col], row 0 at the top as Tiled stores it
    for r in range(H):
        for c in range(W):
            north, west = r < H // 2, c < W // 2
            g[r][c] = SNOW if north and west else SAND if north else SWAMP if west else GRASS
            # Ragged borders between the regions.
            if abs(r - H // 2) < 2 and rng.random() < 0.5:
                g[r][c] = g[r - 3][c] if r >= 3 else g[r][c]
    for r in range(H):  # a river from north to south, west of the middle
        x = 40 + int(4 * ((r % 20) / 20.0 - 0.5))
        for c in range(x, x + 3):
            g[r][c] = WATER
    for c in range(W):  # an east-west road
        g[H // 2][c] = ROAD
    for r in range(H):  # a north-south road
        g[r][60] = ROAD
    for r in range(15, 27):  # the crater in the desert
        for c in range(75, 88):
            if (r - 21) ** 2 + (c - 81) ** 2 <= 36:
                g[r][c] = WASTE
    for r in range(70, 76):  # the starting camp
        for c in range(66, 74):
            g[r][c] = CAMP
    return [v + 1 for row in g for v in row]


def decoration():
    # A sparse second layer, stored base64 + zlib as the editor does when asked.
    rng = random.Random(11)
    d = [0] * (W * H)
    for _ in range(150):
        c, r = rng.randrange(W), rng.randrange(H)
        d[r * W + c] = GRASS + 1 if rng.random() < 0.5 else SAND + 1
    raw = struct.pack("<%dI" % len(d), *d)
    return base64.b64encode(zlib.compress(raw, 9)).decode()


def tsx():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<tileset version="1.10" tiledversion="1.10.2" name="terrain" tilewidth="{TILE}" tileheight="{TILE}" '
           f'tilecount="{len(TILES)}" columns="4">',
           f' <image source="terrain.png" width="{4 * TILE}" height="{2 * TILE}"/>']
    for local, (name, _, props) in enumerate(TILES):
        out.append(f' <tile id="{local}" type="{name}">')
        out.append('  <properties>')
        for key in sorted(props):
            kind, value = props[key]
            out.append(f'   <property name="{key}" type="{kind}" value="{value}"/>')
        out.append('  </properties>')
        out.append(' </tile>')
    out.append('</tileset>')
    return "\n".join(out) + "\n"


class Objects:
    def __init__(self):
        self.next_id = 1

    def obj(self, attrs, body=""):
        oid = self.next_id
        self.next_id += 1
        text = f'  <object id="{oid}"' + "".join(f' {k}="{v}"' for k, v in attrs)
        return text + ("/>" if not body else ">\n" + body + "  </object>")


def tile(x):  # tile coordinate to pixels
    return x * TILE


def entity_layers(first_id, layers):
    """The object layers inside a map's entities group, numbered from first_id."""
    return "\n".join(f'  <objectgroup id="{first_id + i}" name="{name}">\n' + "\n".join(objs) + "\n  </objectgroup>"
                     for i, (name, objs) in enumerate(layers))


def map_tmx():
    o = Objects()
    zones = [
        o.obj([("name", "frozen north"), ("class", "zone:cold"), ("x", 0), ("y", 0), ("width", tile(38)), ("height", tile(48))]),
        o.obj([("name", "hot sands"), ("class", "zone:hot"), ("x", tile(62)), ("y", 0), ("width", tile(38)), ("height", tile(48))]),
        o.obj([("name", "crater"), ("class", "zone:radiation"), ("x", tile(81)), ("y", tile(15))],
              f'   <polygon points="0,0 {tile(6)},{tile(4)} {tile(5)},{tile(10)} {-tile(5)},{tile(11)} {-tile(7)},{tile(5)}"/>\n'),
        o.obj([("name", "old forest"), ("class", "zone:forest"), ("x", tile(78)), ("y", tile(55)), ("width", tile(18)), ("height", tile(12))]),
        o.obj([("name", "diamond cave"), ("class", "zone:diamondspawnerzone"), ("x", tile(8)), ("y", tile(80)), ("width", tile(10)), ("height", tile(8))]),
        o.obj([("name", "camp"), ("class", "zone:normal"), ("x", tile(66)), ("y", tile(70)), ("width", tile(8)), ("height", tile(6))]),
        o.obj([("name", "hot spring"), ("class", "zone:hot"), ("x", tile(20)), ("y", tile(20))], "   <point/>\n"),
    ]
    colliders = [
        o.obj([("name", "north edge"), ("class", "collider"), ("x", 0), ("y", -64), ("width", PX), ("height", 64)]),
        o.obj([("name", "south edge"), ("class", "collider"), ("x", 0), ("y", PX), ("width", PX), ("height", 64)]),
        o.obj([("name", "west edge"), ("class", "collider"), ("x", -64), ("y", 0), ("width", 64), ("height", PX)]),
        o.obj([("name", "east edge"), ("class", "collider"), ("x", PX), ("y", 0), ("width", 64), ("height", PX)]),
        o.obj([("name", "boulder"), ("class", "collider"), ("x", tile(30)), ("y", tile(60)), ("width", 256), ("height", 128), ("rotation", 90)]),
        o.obj([("name", "cliff"), ("class", "collider"), ("x", tile(12)), ("y", tile(30))],
              '   <polygon points="0,0 384,64 320,320 -64,256"/>\n'),
        o.obj([("name", "ruin wall"), ("class", "collider"), ("x", tile(88)), ("y", tile(35)), ("width", 512), ("height", 64), ("rotation", 30)]),
    ]
    rng = random.Random(3)
    spawns = [o.obj([("name", f"spawn {i + 1}"), ("class", "spawnpoint"), ("x", tile(x)), ("y", tile(y))], "   <point/>\n")
              for i, (x, y) in enumerate([(68, 72), (72, 72), (68, 75), (72, 75)])]
    nature = []
    for _ in range(24):
        x, y = rng.randrange(50, 98), rng.randrange(52, 98)
        nature.append(o.obj([("class", "tree"), ("x", tile(x)), ("y", tile(y)), ("width", 128), ("height", 128)]))
    for _ in range(10):
        x, y = rng.randrange(2, 38), rng.randrange(2, 46)
        nature.append(o.obj([("class", "stone"), ("x", tile(x)), ("y", tile(y)), ("width", 128), ("height", 128)]))
    nature.append(o.obj([("name", "supply chest"), ("class", "chest"), ("x", tile(58)), ("y", tile(63)), ("width", 128), ("height", 128)],
                        '   <properties>\n    <property name="guid" value="camp-chest"/>\n   </properties>\n'))
    nature.append(o.obj([("name", "marker"), ("class", "stone"), ("gid", CAMP + 1), ("x", tile(64)), ("y", tile(69)), ("width", 128), ("height", 128)]))

    # Objects added after the first map keep the earlier objects' ids.
    spawns += [o.obj([("name", f"spawn {i + 5}"), ("class", "spawnpoint"), ("x", tile(x)), ("y", tile(y))], "   <point/>\n")
               for i, (x, y) in enumerate([(52, 70), (84, 78), (63, 93), (91, 65)])]
    point = "   <point/>\n"
    vehicles = [
        o.obj([("name", "camp car"), ("class", "car"), ("x", tile(64)), ("y", tile(77))], point),
        o.obj([("name", "camp police car"), ("class", "policecar"), ("x", tile(76)), ("y", tile(77))], point),
        o.obj([("name", "camp motorcycle"), ("class", "motorcycle"), ("x", tile(63)), ("y", tile(73))], point),
        o.obj([("name", "camp scooter"), ("class", "scooter"), ("x", tile(75)), ("y", tile(69))], point),
        o.obj([("name", "north snowmobile"), ("class", "snowmobile"), ("x", tile(20)), ("y", tile(25))], point),
        o.obj([("name", "north sleigh"), ("class", "sleigh"), ("x", tile(14)), ("y", tile(12))], point),
    ]

    def place(name, x, y):
        return o.obj([("name", name), ("class", "place"), ("x", tile(x)), ("y", tile(y))],
                     f'   <properties>\n    <property name="place.name" value="{name}"/>\n   </properties>\n' + point)

    landmarks = [
        o.obj([("name", "camp monument"), ("class", "monument"), ("x", tile(70)), ("y", tile(68))], point),
        o.obj([("name", "slot machine 1"), ("class", "slotmachine"), ("x", tile(67)), ("y", tile(71))], point),
        o.obj([("name", "slot machine 2"), ("class", "slotmachine"), ("x", tile(68)), ("y", tile(71))], point),
        o.obj([("name", "premium slot machine"), ("class", "premiumslotmachine"), ("x", tile(69)), ("y", tile(71))], point),
        place("camp", 70, 73),
        place("hot spring", 20, 20),
        place("diamond cave", 13, 84),
    ]

    # The camp's buildings and placed objects, a few of each family nearby,
    # and markers that keep animals, spiders, ice and desert bushes coming.
    def thing(name, kind, x, y):
        return o.obj([("name", name), ("class", kind), ("x", tile(x)), ("y", tile(y))], point)

    camp = [
        thing("camp wall 1", "woodwall", 76, 66),
        thing("camp wall 2", "woodwall", 77, 66),
        thing("camp wall 3", "rockwall", 78, 66),
        thing("camp door", "wooddoor", 79, 66),
        thing("camp wall 4", "woodwall", 80, 66),
        thing("camp bonfire", "bonfire", 72, 78),
        thing("camp lamp", "lamp", 73, 78),
        thing("camp plate", "woodenplate", 74, 78),
        thing("camp item platform", "itemplatform", 76, 73),
        thing("camp fire watcher", "firewatchertower", 76, 79),
        thing("archer mannequin", "archermannequin", 62, 70),
        thing("knight mannequin", "knightmannequin", 62, 71),
        thing("camp bush", "bush", 61, 67),
        thing("camp gold stone", "goldstone", 63, 66),
        thing("camp barrel", "barrel", 58, 72),
        thing("camp crate", "bronzecrate", 59, 70),
        thing("camp boost pad", "boostpad", 60, 75),
        thing("camp platform", "platform", 61, 78),
        thing("pig marker", "pigspawner", 84, 73),
        thing("chicken marker", "chickenspawner", 85, 76),
        thing("far spikes", "woodspikes", 56, 60),
        thing("far archer tower", "archertower", 55, 88),
        thing("spider marker", "spiderspawner", 88, 86),
        thing("ice marker", "icespawner", 25, 30),
        thing("desert bush marker", "desertbushspawner", 80, 30),
        # Storage and stations west of the camp, off the paths out of it; loot,
        # creatures, a trap, a circle and a guard further out.
        thing("camp free chest", "freechest", 56, 63),
        thing("camp chest", "chest", 57, 63),
        thing("camp repair box", "repairbox", 55, 66),
        thing("camp smelter", "smelter", 55, 68),
        thing("forest chest", "forestchest", 93, 63),
        thing("wolf marker", "wolfspawner", 12, 60),
        thing("bat marker", "batspawner", 30, 92),
        thing("penguin marker", "penguinspawner", 16, 22),
        thing("far trap", "trap", 45, 76),
        thing("far circle", "circleofsacrifices", 48, 60),
        thing("far guard", "guard", 52, 57),
        thing("area marker", "areamarker", 50, 50),
    ]

    # One of each remaining kind, all well off the spawn, the camp and the
    # paths out of it (a player sees at most 30 x 20 world units to each side,
    # about 23 x 16 tiles). Objects stand at tile centres, so each lies inside
    # one electricity cell.
    def placed(name, kind, x, y):
        return o.obj([("name", name), ("class", kind), ("x", x * TILE + TILE // 2), ("y", y * TILE + TILE // 2)], point)

    # North, between the river and the road: mines, the floors, a powered
    # circuit and the gadgets.
    workshop = [placed(f"north {kind}", kind, x, 6)
                for kind, x in [("goldmine", 46), ("rockmine", 49), ("woodmine", 52), ("coppermine", 55)]]
    floors = ["floor"] + [f"decorativefloor{i}" for i in range(1, 7)] + \
             [f"decorativefloorhalloween{i}" for i in (1, 2)] + [f"decorativefloorchristmas{i}" for i in range(1, 5)]
    workshop += [placed(f"north {kind}", kind, 45 + i, 10) for i, kind in enumerate(floors)]
    # Electricity joins the parts of neighbouring cells: a battery and a
    # switch feed a line of conductive floors, and every consumer touches
    # the line from above or below only (20 produced, 12 drawn).
    workshop += [placed("circuit battery", "battery", 45, 16), placed("circuit switch", "electricswitch", 46, 16)]
    workshop += [placed(f"circuit floor {i + 1}", "conductivefloor", 47 + i, 16) for i in range(10)]
    workshop += [placed(f"circuit {kind}", kind, x, 15) for kind, x in
                 [("electricdoor", 49), ("electricspikes", 51), ("warmfloor", 53), ("electricwall", 55)]]
    workshop += [placed(f"circuit {kind}", kind, x, 17) for kind, x in
                 [("travolatorup", 49), ("travolatordown", 51), ("travolatorleft", 53), ("travolatorright", 55)]]
    workshop += [placed(f"north {kind}", kind, x, 22) for kind, x in
                 [("portal", 46), ("ball", 49), ("scriptableentity", 52), ("circleofreturn", 55)]]
    workshop += [placed("north timerite wall", "timeritewall", 47, 26), placed("north timerite door", "timeritedoor", 49, 26)]

    # Creatures come from their markers: Santa, snowmen and gift boxes in the
    # north-west, the large beasts and forest animals in the north-east, the
    # spiders in the swamp.
    wild = [placed(name, kind, x, y) for name, kind, x, y in [
        ("snowman marker", "snowmanspawner", 8, 8), ("santa marker", "santaspawner", 30, 8),
        ("gift box marker", "giftboxspawner", 30, 40), ("moloch marker", "molochspawner", 92, 6),
        ("buffalo marker", "buffalospawner", 70, 8), ("tortoise marker", "tortoisespawner", 92, 42),
        ("boar marker", "boarspawner", 66, 4), ("turkey marker", "turkeyspawner", 78, 4),
        ("deer marker", "deerspawner", 84, 10), ("swamp spider marker", "spawner", 24, 84)]]
    # Creatures without a marker stand in the swamp in the south-west.
    wild += [placed(f"swamp {kind}", kind, x, y) for kind, x, y in [
        ("fitosaur", 6, 70), ("swampmonster", 12, 74), ("swampworm", 20, 70), ("chimera", 26, 74),
        ("hermitcrab", 6, 94), ("geist", 14, 96), ("slime", 22, 96), ("spidermother", 30, 80),
        ("spidercocoon", 33, 84)]]
    # Hazards in the desert, south of the crater: the phantom tower, the
    # hidden contact mines and puddles (which dry up).
    hazards = [placed("desert phantom tower", "phantomtower", 96, 20)]
    hazards += [placed(f"desert {kind}", kind, 64 + 3 * i, 34) for i, kind in
                enumerate(["minetoxic", "minefire", "minesmoke", "minesticky", "mineice"])]
    hazards += [placed(f"desert {kind}", kind, 64 + 3 * i, 39) for i, kind in
                enumerate(["puddletoxic", "puddlefire", "puddlesmoke", "puddlesticky", "puddleice"])]

    rows = ground()
    csv = ",\n".join(",".join(str(v) for v in rows[r * W:(r + 1) * W]) for r in range(H))
    nl = "\n"
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" width="{W}" height="{H}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" nextlayerid="14" nextobjectid="{o.next_id}">
 <tileset firstgid="1" source="terrain.tsx"/>
 <layer id="1" name="ground" width="{W}" height="{H}">
  <data encoding="csv">
{csv}
</data>
 </layer>
 <layer id="2" name="decoration" width="{W}" height="{H}">
  <data encoding="base64" compression="zlib">
   {decoration()}
  </data>
 </layer>
 <objectgroup id="3" name="zones">
{nl.join(zones)}
 </objectgroup>
 <objectgroup id="4" name="colliders">
{nl.join(colliders)}
 </objectgroup>
 <group id="5" name="entities">
{entity_layers(6, [("spawns", spawns), ("nature", nature), ("vehicles", vehicles), ("landmarks", landmarks),
                   ("camp", camp), ("workshop", workshop), ("wild", wild), ("hazards", hazards)])}
 </group>
</map>
'''


def fort_tmx():
    o = Objects()
    objs = [
        o.obj([("name", "main"), ("class", "place"), ("x", 256), ("y", 256)], "   <point/>\n"),
        o.obj([("name", "north wall"), ("class", "collider"), ("x", 0), ("y", 0), ("width", 512), ("height", 32)]),
        o.obj([("name", "south wall"), ("class", "collider"), ("x", 0), ("y", 480), ("width", 512), ("height", 32)]),
        o.obj([("name", "guard"), ("class", "chest"), ("x", 64), ("y", 96), ("width", 64), ("height", 64)]),
    ]
    nl = "\n"
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" width="4" height="4" tilewidth="128" tileheight="128" infinite="0" nextlayerid="2" nextobjectid="{o.next_id}">
 <objectgroup id="1" name="fort">
{nl.join(objs)}
 </objectgroup>
</map>
'''


def main():
    os.makedirs(os.path.join(MAP_DIR, "scripts"), exist_ok=True)
    os.makedirs(GROUP_DIR, exist_ok=True)
    open(os.path.join(MAP_DIR, "scripts", ".gitkeep"), "w").close()
    with open(os.path.join(MAP_DIR, "map.tmx"), "w") as f:
        f.write(map_tmx())
    with open(os.path.join(MAP_DIR, "terrain.tsx"), "w") as f:
        f.write(tsx())
    tileset_image(os.path.join(MAP_DIR, "terrain.png"))
    with open(os.path.join(GROUP_DIR, "fort1.tmx"), "w") as f:
        f.write(fort_tmx())


if __name__ == "__main__":
    main()
