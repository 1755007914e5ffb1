#!/usr/bin/env python3
"""Generates the load map: a map of a real server's size (782 x 782 tiles of 128
pixels, about 1,000 x 1,000 world units, the extent of the spatial hash) with
trees, stones, spawn points and zones spread over all of it, so that the load
benchmark's bots spread out as players do. The small bundled map stays the
default for `make run`.

    make_load_map.py OUT_DIR [--tiles N] [--seed S]

writes OUT_DIR/map.tmx, terrain.tsx, terrain.png and scripts/ in the Tiled
editor's file style, with the bundled map's tileset. The ground layer is stored
base64 + zlib so the file stays small. Deterministic for a given size and seed."""
import argparse
import base64
import math
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_standard_map as standard  # noqa: E402  (shares the tileset and the object writer)

GRASS, SAND, SNOW, SWAMP, WATER, WASTE, ROAD, CAMP = range(8)
TILE = standard.TILE


def layer_data(gids):
    raw = struct.pack("<%dI" % len(gids), *gids)
    return base64.b64encode(zlib.compress(raw, 9)).decode()


def ground(n, rng):
    """Four regions split along wavy lines, rivers and a road grid between them,
    a few radiation craters. Returns (gids, craters, camps) with craters and
    camps as (col, row, radius) in tiles."""
    half = n // 2
    # Wavy region borders: the split column and row drift along the map.
    split_col = [half + int(12 * math.sin(r / 37.0)) for r in range(n)]
    split_row = [half + int(12 * math.sin(c / 41.0)) for c in range(n)]
    g = bytearray(n * n)
    for r in range(n):
        sc = split_col[r]
        base = r * n
        for c in range(n):
            north, west = r < split_row[c], c < sc
            g[base + c] = SNOW if north and west else SAND if north else SWAMP if west else GRASS
    # Rivers from north to south, meandering.
    for k in range(3):
        x0 = int(n * (0.2 + 0.3 * k)) + rng.randrange(-20, 20)
        phase = rng.random() * 6.28
        for r in range(n):
            x = x0 + int(10 * math.sin(r / 29.0 + phase))
            for c in range(max(x, 0), min(x + 3, n)):
                g[r * n + c] = WATER
    # A road grid every ~120 tiles.
    step = 120
    for r in range(step // 2, n, step):
        for c in range(n):
            g[r * n + c] = ROAD
    for c in range(step // 2, n, step):
        for r in range(n):
            g[r * n + c] = ROAD
    craters = []
    for _ in range(max(1, n // 150)):
        cc, cr, rad = rng.randrange(20, n - 20), rng.randrange(20, n - 20), rng.randrange(5, 12)
        craters.append((cc, cr, rad))
        for r in range(cr - rad, cr + rad + 1):
            for c in range(cc - rad, cc + rad + 1):
                if (r - cr) ** 2 + (c - cc) ** 2 <= rad * rad:
                    g[r * n + c] = WASTE
    camps = []
    for _ in range(max(1, n // 100)):
        cc, cr = rng.randrange(10, n - 10), rng.randrange(10, n - 10)
        camps.append((cc, cr, 4))
        for r in range(cr - 3, cr + 3):
            for c in range(cc - 4, cc + 4):
                g[r * n + c] = CAMP
    return [v + 1 for v in g], craters, camps


def walkable(gids, n, col, row):
    return 0 <= col < n and 0 <= row < n and gids[row * n + col] - 1 not in (WATER, WASTE)


def map_tmx(n, seed):
    rng = random.Random(seed)
    px = n * TILE
    gids, craters, camps = ground(n, rng)
    o = standard.Objects()
    tile = standard.tile
    point = "   <point/>\n"

    zones = []
    kinds = ["zone:cold", "zone:hot", "zone:forest", "zone:normal", "zone:diamondspawnerzone"]
    for i in range(max(8, n // 20)):
        w, h = rng.randrange(6, 30), rng.randrange(6, 30)
        x, y = rng.randrange(0, n - w), rng.randrange(0, n - h)
        zones.append(o.obj([("name", f"zone {i + 1}"), ("class", kinds[i % len(kinds)]), ("x", tile(x)), ("y", tile(y)),
                            ("width", tile(w)), ("height", tile(h))]))
    for i, (cc, cr, rad) in enumerate(craters):
        zones.append(o.obj([("name", f"crater {i + 1}"), ("class", "zone:radiation"), ("x", tile(cc)), ("y", tile(cr - rad))],
                           f'   <polygon points="0,0 {tile(rad)},{tile(rad)} 0,{tile(2 * rad)} {-tile(rad)},{tile(rad)}"/>\n'))
    for i, (cc, cr, _) in enumerate(camps):
        zones.append(o.obj([("name", f"camp {i + 1}"), ("class", "zone:normal"), ("x", tile(cc - 4)), ("y", tile(cr - 3)),
                            ("width", tile(8)), ("height", tile(6))]))

    colliders = [
        o.obj([("name", "north edge"), ("class", "collider"), ("x", 0), ("y", -64), ("width", px), ("height", 64)]),
        o.obj([("name", "south edge"), ("class", "collider"), ("x", 0), ("y", px), ("width", px), ("height", 64)]),
        o.obj([("name", "west edge"), ("class", "collider"), ("x", -64), ("y", 0), ("width", 64), ("height", px)]),
        o.obj([("name", "east edge"), ("class", "collider"), ("x", px), ("y", 0), ("width", 64), ("height", px)]),
    ]
    for i in range(n // 8):
        x, y = rng.randrange(2, n - 2), rng.randrange(2, n - 2)
        colliders.append(o.obj([("name", f"boulder {i + 1}"), ("class", "collider"), ("x", tile(x)), ("y", tile(y)),
                                ("width", 256), ("height", 128), ("rotation", rng.choice([0, 30, 45, 90]))]))

    # Spawn points on a jittered grid over the whole map, each on walkable ground,
    # plus one at every camp.
    spawns = []
    cells = max(2, n // 60)
    for gy in range(cells):
        for gx in range(cells):
            for _ in range(20):
                col = int((gx + 0.2 + 0.6 * rng.random()) * n / cells)
                row = int((gy + 0.2 + 0.6 * rng.random()) * n / cells)
                if walkable(gids, n, col, row):
                    spawns.append((col, row))
                    break
    spawns += [(cc, cr) for cc, cr, _ in camps]
    spawn_objs = [o.obj([("name", f"spawn {i + 1}"), ("class", "spawnpoint"), ("x", tile(c)), ("y", tile(r))], point)
                  for i, (c, r) in enumerate(spawns)]

    # Trees in clumps (denser in the grassland and the swamp), stones scattered.
    nature = []
    for _ in range(n * n // 600):
        cc, cr = rng.randrange(n), rng.randrange(n)
        for _ in range(rng.randrange(3, 12)):
            c, r = cc + rng.randrange(-6, 7), cr + rng.randrange(-6, 7)
            if walkable(gids, n, c, r) and gids[r * n + c] - 1 in (GRASS, SWAMP, SNOW):
                nature.append(o.obj([("class", "tree"), ("x", tile(c)), ("y", tile(r)), ("width", 128), ("height", 128)]))
    for _ in range(n * n // 300):
        c, r = rng.randrange(n), rng.randrange(n)
        if walkable(gids, n, c, r):
            nature.append(o.obj([("class", "stone"), ("x", tile(c)), ("y", tile(r)), ("width", 128), ("height", 128)]))

    nl = "\n"
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" width="{n}" height="{n}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" nextlayerid="8" nextobjectid="{o.next_id}">
 <tileset firstgid="1" source="terrain.tsx"/>
 <layer id="1" name="ground" width="{n}" height="{n}">
  <data encoding="base64" compression="zlib">
   {layer_data(gids)}
  </data>
 </layer>
 <objectgroup id="2" name="zones">
{nl.join(zones)}
 </objectgroup>
 <objectgroup id="3" name="colliders">
{nl.join(colliders)}
 </objectgroup>
 <group id="4" name="entities">
{standard.entity_layers(5, [("spawns", spawn_objs), ("nature", nature)])}
 </group>
</map>
'''


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--tiles", type=int, default=782, help="map side in tiles of 128 pixels (782: about 1,000 units)")
    parser.add_argument("--seed", type=int, default=5)
    args = parser.parse_args()
    if args.tiles < 60:
        parser.error("--tiles must be at least 60")
    os.makedirs(os.path.join(args.out_dir, "scripts"), exist_ok=True)
    open(os.path.join(args.out_dir, "scripts", ".gitkeep"), "w").close()
    with open(os.path.join(args.out_dir, "map.tmx"), "w") as f:
        f.write(map_tmx(args.tiles, args.seed))
    with open(os.path.join(args.out_dir, "terrain.tsx"), "w") as f:
        f.write(standard.tsx())
    standard.tileset_image(os.path.join(args.out_dir, "terrain.png"))


if __name__ == "__main__":
    main()
