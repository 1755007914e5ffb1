#!/usr/bin/env python3
"""Writes the test fixture maps of tests/fixtures/maps/ in the Tiled editor's
own file style: one 10 x 8 map of 32-pixel tiles, stored once per tile layer
encoding (CSV, XML, base64 uncompressed / zlib / gzip / zstd), with an external
and an embedded tileset, object layers (also inside groups) and every object
shape. Needs the zstd command for the zstd variant."""
import base64
import gzip
import os
import struct
import subprocess
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fixtures", "maps")
W, H = 10, 8
FLIP_H, FLIP_V, FLIP_D = 0x80000000, 0x40000000, 0x20000000


def ground():
    # Row-major Tiled rows (row 0 at the top). gid 1..4: terrain.tsx, 5..8: marks.
    g = []
    for y in range(H):
        for x in range(W):
            if y == 0 and x == 0:
                g.append(2 | FLIP_H | FLIP_D)      # top-left: local 1 of terrain, flipped
            elif x >= 8:
                g.append(5)                        # marks local 0 (same local id as terrain 0)
            elif y == H - 1:
                g.append(0)                        # empty bottom row
            else:
                g.append(1)
    return g


def detail():
    g = [0] * (W * H)
    g[0 * W + 1] = 3                    # a second tile over (1, top row)
    g[0 * W + 2] = 1                    # the same tile as the ground layer: listed once
    return g


def encode(gids, encoding, compression):
    if encoding == "csv":
        rows = [",".join(str(v) for v in gids[r * W:(r + 1) * W]) for r in range(H)]
        return '  <data encoding="csv">\n' + ",\n".join(rows) + "\n</data>"
    if encoding == "xml":
        tiles = "".join(('   <tile gid="%d"/>\n' % v) if v else "   <tile/>\n" for v in gids)
        return "  <data>\n" + tiles + "  </data>"
    raw = struct.pack("<%dI" % len(gids), *gids)
    if compression == "zlib":
        raw = zlib.compress(raw)
    elif compression == "gzip":
        raw = gzip.compress(raw, mtime=0)
    elif compression == "zstd":
        raw = subprocess.run(["zstd", "-q", "-c"], input=raw, stdout=subprocess.PIPE, check=True).stdout
    attr = ' compression="%s"' % compression if compression else ""
    return '  <data encoding="base64"%s>\n   %s\n  </data>' % (attr, base64.b64encode(raw).decode())


def map_text(encoding, compression):
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" width="{W}" height="{H}" tilewidth="32" tileheight="32" infinite="0" nextlayerid="9" nextobjectid="12">
 <properties>
  <property name="title" value="fixture"/>
 </properties>
 <tileset firstgid="1" source="terrain.tsx"/>
 <tileset firstgid="5" name="marks" tilewidth="32" tileheight="32" tilecount="4" columns="2">
  <image source="terrain.png" width="64" height="64"/>
  <tile id="0">
   <properties>
    <property name="speed" type="float" value="2.5"/>
    <property name="biom" type="int" value="3"/>
   </properties>
  </tile>
 </tileset>
 <layer id="1" name="ground" width="{W}" height="{H}">
{encode(ground(), encoding, compression)}
 </layer>
 <layer id="2" name="detail" width="{W}" height="{H}">
{encode(detail(), encoding, compression)}
 </layer>
 <objectgroup id="3" name="objects">
  <object id="1" name="lake" class="zone:cold" x="64" y="32" width="64" height="32"/>
  <object id="2" name="main" type="tree" x="96" y="64" width="32" height="32" rotation="30">
   <properties>
    <property name="guid" value="tree-1"/>
    <property name="health.start_health" type="int" value="-3"/>
    <property name="scale" type="float" value="0.5"/>
    <property name="solid" type="bool" value="true"/>
    <property name="tint" type="color" value="#ff00ff00"/>
    <property name="script" type="file" value="scripts/a.rhai"/>
    <property name="target" type="object" value="1"/>
    <property name="note">two
lines</property>
   </properties>
  </object>
  <object id="3" name="spot" class="zone:hot" x="0" y="256">
   <point/>
  </object>
  <object id="4" name="pond" class="zone:radiation" x="32" y="64">
   <polygon points="0,0 10,20 -5,20"/>
  </object>
  <object id="5" name="stone" gid="{6 | FLIP_V}" x="160" y="128" width="64" height="64"/>
  <object id="6" name="round" class="collider" x="200" y="40" width="20" height="10">
   <ellipse/>
  </object>
  <object id="7" name="path" x="10" y="10">
   <polyline points="0,0 30,0 30,30"/>
  </object>
 </objectgroup>
 <group id="4" name="buildings">
  <layer id="5" name="roofs" width="{W}" height="{H}">
{encode([4] * (W * H), encoding, compression)}
  </layer>
  <objectgroup id="6" name="walls">
   <object id="8" name="wall" class="collider" x="0" y="0" width="320" height="16"/>
  </objectgroup>
  <group id="7" name="deeper">
   <objectgroup id="8" name="hidden">
    <object id="9" name="ignored" class="zone:forest" x="0" y="0" width="32" height="32"/>
   </objectgroup>
  </group>
 </group>
 <imagelayer id="9" name="sky">
  <image source="terrain.png" width="64" height="64"/>
 </imagelayer>
</map>
'''


TSX = '''<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="terrain" tilewidth="32" tileheight="32" tilecount="4" columns="2">
 <image source="terrain.png" width="64" height="64"/>
 <tile id="0" type="grass">
  <properties>
   <property name="speed" type="float" value="1.5"/>
   <property name="friction" type="float" value="0.25"/>
   <property name="temperature" type="int" value="-3"/>
   <property name="allow_build" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="1">
  <properties>
   <property name="tint" type="color" value="#ff112233"/>
  </properties>
 </tile>
 <tile id="2" class="sand">
  <properties>
   <property name="radiation" type="int" value="7"/>
   <property name="biom" type="int" value="1"/>
   <property name="allow_recover" type="bool" value="true"/>
  </properties>
 </tile>
</tileset>
'''


def main():
    os.makedirs(OUT, exist_ok=True)
    variants = {
        "map_csv.tmx": ("csv", ""),
        "map_xml.tmx": ("xml", ""),
        "map_base64.tmx": ("base64", ""),
        "map_zlib.tmx": ("base64", "zlib"),
        "map_gzip.tmx": ("base64", "gzip"),
        "map_zstd.tmx": ("base64", "zstd"),
    }
    for name, (enc, comp) in variants.items():
        with open(os.path.join(OUT, name), "w") as f:
            f.write(map_text(enc, comp))
    with open(os.path.join(OUT, "terrain.tsx"), "w") as f:
        f.write(TSX)
    # A map whose external tileset is missing.
    with open(os.path.join(OUT, "missing_tileset.tmx"), "w") as f:
        f.write(map_text("csv", "").replace('source="terrain.tsx"', 'source="nowhere.tsx"'))


if __name__ == "__main__":
    main()
