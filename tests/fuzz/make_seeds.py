#!/usr/bin/env python3
"""Writes the seed corpora of the libFuzzer targets (tests/fuzz/seeds/<target>/)
from the fixtures and bundled settings, in the input forms the targets read
(see each fuzz_*.cpp). Run from anywhere; rewrites the seed folders."""
import base64
import gzip
import hashlib
import pathlib
import re
import shutil
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIX = ROOT / "tests" / "fixtures"
SEEDS = ROOT / "tests" / "fuzz" / "seeds"


def write(target, name, data):
    folder = SEEDS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def section(name, text):
    return "\n@@ " + name + "\n" + text


def tmx_seeds():
    maps = FIX / "maps"
    tsx = (maps / "terrain.tsx").read_text()
    for tmx in sorted(list(maps.glob("*.tmx")) + list((maps / "groups").glob("*"))):
        if tmx.suffix.lower() != ".tmx":
            continue
        text = tmx.read_text()
        seed = text
        if 'source="terrain.tsx"' in text:
            seed += section("terrain.tsx", tsx)
        for tx in sorted(set(re.findall(r'template="([^"]+)"', text))):
            seed += section(tx, (maps / tx).read_text())
        write("fuzz_tmx_reader", "map_" + tmx.parent.name + "_" + tmx.stem, seed)
        # One layer's data on its own, in the form the layer-data inputs take.
        layer = re.search(r'<layer [^>]*width="(\d+)" height="(\d+)"[^>]*>\s*<data encoding="(\w+)"'
                          r'(?: compression="(\w+)")?>\s*([^<]*)</data>', text)
        if not layer:
            continue
        cells = int(layer.group(1)) * int(layer.group(2))
        encoding, compression, body = layer.group(3), layer.group(4) or "", layer.group(5).strip()
        header = lambda form: bytes([1, form, cells & 0xFF, (cells >> 8) & 0x0F])
        if encoding == "csv":
            write("fuzz_tmx_reader", "layer_csv", header(4) + body.encode())
        else:
            form = {"": 0, "zlib": 1, "gzip": 2, "zstd": 3}[compression]
            write("fuzz_tmx_reader", "layer_" + (compression or "base64"), header(form) + base64.b64decode(body))
            if form == 0:
                write("fuzz_tmx_reader", "layer_base64_text", header(5) + body.encode())
                raw = base64.b64decode(body)
                write("fuzz_tmx_reader", "layer_zlib_made", header(1) + zlib.compress(raw))
                write("fuzz_tmx_reader", "layer_gzip_made", header(2) + gzip.compress(raw, mtime=0))


def settings_seeds():
    layers = FIX / "config" / "layers"
    read = lambda p: p.read_text().strip()
    write("fuzz_settings_loader", "layers",
          read(layers / "overrides" / "a.json")
          + section("override", read(layers / "overrides" / "b.json"))
          + section("server", read(layers / "config_dir" / "server.json"))
          + section("sacrifices", read(layers / "settings" / "sacrifices.json"))
          + section("env", "VELMORAN__SERVER__PORT=7000\nvelmoran__world__name=env\nOTHER=1"))
    write("fuzz_settings_loader", "settings_files",
          read(layers / "settings" / "server.json")
          + section("world", read(layers / "settings" / "world.json"))
          + section("items", read(layers / "settings" / "items.json")))
    write("fuzz_settings_loader", "bundled_server",
          read(ROOT / "settings" / "server.json")
          + section("world", read(ROOT / "settings" / "world.json"))
          + section("env", "VELMORAN__DEBUG__PRINT_SETTINGS=server, network, world\n"
                           "VELMORAN__SERVER__FPS=30\nVELMORAN__NETWORK__FRAME_MASK=not a number"))


def logging_seeds():
    write("fuzz_logging_settings", "fixture", (FIX / "app" / "logging.yaml").read_text())
    write("fuzz_logging_settings", "bundled", (ROOT / "settings" / "logging.yaml").read_text())
    write("fuzz_logging_settings", "targets",
          "outputs:\n  - kind: console\n  - kind: file\n    path: logs/server.log\nlevel: debug\n"
          "targets:\n  velmoran::modules: warn\n  velmoran::modules::tiled: trace\n"
          "pattern: \"[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v\"\n")


def formula_seeds():
    test = (ROOT / "tests" / "core" / "deserializeable" / "formula_test.cpp").read_text()
    texts = re.findall(r'compile_formula\("([^"]*)"\)', test) + re.findall(r'\{"([^"]*)", -?[\d.]+\}', test)
    for i, text in enumerate(dict.fromkeys(texts)):
        write("fuzz_formula", "formula_%02d" % i, bytes(text, "utf-8").decode("unicode_escape"))
    # Near the limits (4,096 bytes, 64 values): mutations start at the target's full length.
    names = ["n%02d_" % i + "x" * 60 for i in range(62)]
    write("fuzz_formula", "long_names", "+".join(names))
    write("fuzz_formula", "long_call", "max(" + ", ".join("%d.125e-3" % i for i in range(62)) + ")" + " " * 3500)


def command_line_seeds():
    cases = {
        "full": ["--map", "maps/standard", "-p", "8080", "--ip=127.0.0.1", "-o",
                 "tests/fixtures/config/layers/overrides/a.json,tests/fixtures/config/layers/overrides/b.json",
                 "--config-dir", "tests/fixtures/config/layers/config_dir", "--nospawn", "--stdout",
                 "--log_config", "tests/fixtures/app/logging.yaml"],
        "short_cluster": ["-x8081", "-l=25", "-ng", "survival"],
        "help": ["--help"],
        "version": ["-V"],
        "env": ["--region", "eu"],
    }
    for name, args in cases.items():
        text = "\n".join(args)
        if name == "env":
            text += section("env", "VELMORAN_PORT=9000\nVELMORAN_OVERRIDE=a.json,b.json\nVELMORAN_MAP=maps/groups")
        write("fuzz_command_line", name, text)


FORM = "application/x-www-form-urlencoded"


def forms_seeds():
    write("fuzz_forms", "auth", "request_token=t&user=u&secret=s" + section("type", FORM))
    write("fuzz_forms", "escapes", "status=%E2%9C%93+ok&secret=a%2Bb%2&x&&" + section("type", FORM + "; charset=UTF-8"))
    write("fuzz_forms", "invalid_utf8", b"status=\xc3\x28%ED%A0%80%F0%9F%98%80&secret=%F4%90%80%80\xe0\x80"
          + section("type", FORM).encode())
    write("fuzz_forms", "cut_short", "secret=a&secret=b" + section("type", FORM) + section("error", "connection reset"))
    write("fuzz_forms", "archive_path", "/archives/map%20one/./data%2Ezip")


# The secret fuzz_tickets signs with.
TICKET_SECRET = "fuzzing-secret-0123456!?"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def tickets_seeds():
    now = 1700000000
    def ticket(a, b):
        return "%s-%s-%s" % (a, b, md5("%s-%s/%s" % (a, b, TICKET_SECRET))[:4])
    write("fuzz_tickets", "fresh", ticket(now + 7, 7) + section("now", str(now)))
    write("fuzz_tickets", "written_otherwise",
          "+000" + ticket(now + 7, 7).replace("-7-", "-+007-") + "-more" + section("now", str(now + 86399)))
    write("fuzz_tickets", "widest", ticket("170141183460469231731687303715884105727", "170141183460469231731687303714184105727"))
    request = "9b2f1e2c-uuid"
    write("fuzz_tickets", "spawn_code", ticket(now, 0) + section("code", "7::7::" + md5(TICKET_SECRET + "_7-7-" + request))
          + section("request", request))


def scrambler_seeds():
    secret = b"0123456789abcdefghijKLMN"
    frame = bytes([0, 3]) + b"\x08\x96\x01\x12\x04name"
    # Messages are read from the front, the counter and the frame mask from the back.
    tail = struct.pack("<Q", 255) + bytes([90])
    write("fuzz_scrambler", "two_frames", b"\x00" + secret + b"12-2-3211\\x" + frame + b"\\x" + frame * 30 + tail)
    write("fuzz_scrambler", "long_key", b"\x00" + secret + b"1700000000-0-476c" * 20 + b"\\x" + frame * 20 + tail)
    report = b'{"modules":["engine.wasm","client.js"],"hash":"\xc3\xa9"}'
    write("fuzz_scrambler", "report", b"\x01" + zlib.compress(report, 9) + b"\x00\x10\x00")
    write("fuzz_scrambler", "report_too_long", b"\x01" + zlib.compress(b"x" * 5000) + b"\x00\x01\x00")


def forwarded_seeds():
    write("fuzz_forwarded_address", "v6_network", "2001:db8::/32")
    write("fuzz_forwarded_address", "mapped", "::ffff:192.0.2.1")
    write("fuzz_forwarded_address", "headers",
          "1:0:0:2:0:0:0:3" + section("xff", "unknown, 203.0.113.7:80,\t203.0.113.7 ") + section("real", "198.51.100.2")
          + section("cf", "bad, 2001:db8::1") + section("peer", "10.1.2.3") + section("proxies", "10.0.0.0/8\nfd00::/8"))
    write("fuzz_forwarded_address", "untrusted",
          "10.0.0.0/8" + section("real", "198.51.100.2") + section("peer", "fd00::1") + section("proxies", "fd00::/120"))
    write("fuzz_forwarded_address", "named_header",
          "10.0.0.7" + section("xff", "198.51.100.66, 203.0.113.7") + section("cf", "198.51.100.9 , 203.0.113.8")
          + section("header", "CF-Connecting-IP"))
def relay_frame(payload):
    return len(payload).to_bytes(4, "big") + payload


def backend_answer_seeds():
    target = "fuzz_backend_answers"
    relay = ('{"port": 9000, "external_http_port": 8080, "external_https_port": 8443, "ip": "10.0.0.5", '
             '"domain": "relay.example", "client_count": 3, "client_count_max": 100}')
    private = ('{"community_subscription_expire_date": "2030-01-01T00:00:00Z", "community_active": true, '
               '"premium_expire_date": "2024-05-01T12:30:00.125+02:00", "badges": [1, 2], "unlocked_recipes": [], '
               '"unlocked_buildings": [7], "unlocked_skins": [3], "unlocked_item_skins": {"12": [1, 2], "-3": []}}')
    cases = {
        "ban_object": b"\x00" + b'{"error": false, "code": 200, "data": true, "note": "x"}',
        "ban_array": b"\x00" + b"[true, -1, false]",
        "private_answer": b"\x01" + ('{"data": {"data": ' + json_string(private) + ', "signature": "00ff"}}').encode(),
        "private_data": b"\x01" + private.encode(),
        "relay_list": b"\x02" + ('{"servers": [' + relay + ', [9001, 80, 443, "10.0.0.6", "r2", 0, 0], 5]}').encode(),
        "relay_address_v4": b"\x03127.0.0.1:9000",
        "relay_address_v6": b"\x03[2001:db8::1]:65535",
        "framing": b"\x04" + bytes([3, 0, 6, 255]) + relay_frame(b"hello") + relay_frame(b"") +
                   relay_frame(bytes(range(40))) + b"\x00\x00\x00\x09par",
        "framing_oversized": b"\x04" + bytes([1, 2]) + relay_frame(b"ab") + (5000).to_bytes(4, "big") + b"rest",
        # Near the 8 KiB limit: a long relay list, and link bytes of many frames.
        "relay_list_long": b"\x02" + ('{"servers": [' + ", ".join([relay] * 48) + ']}').encode(),
        "framing_long": b"\x04" + bytes([2, 17, 200]) + b"".join(relay_frame(bytes([i]) * 60) for i in range(120)),
    }
    for name, data in cases.items():
        write(target, name, data)


def json_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def stored_record_seeds():
    target = "fuzz_stored_records"
    test = (ROOT / "tests" / "libs" / "backend_client" / "user_data_test.cpp").read_text()
    account = re.search(r'R"\((\{"id":"a".*?\})\)"', test).group(1)
    cases = {
        "account_object": b"\x00" + account.encode(),
        "account_full": b"\x00" + ('{"id":"guest:1","name":"Ann","youtube_channel_names":["c"],"access_token":"t",'
                                   '"session_token":"s","latest_server":"srv","coins":7,"badges":[1],'
                                   '"unlocked_recipes":[],"unlocked_buildings":[],"unlocked_skins":[],'
                                   '"unlocked_item_skins":{"4":[1]},"is_paying":false,"role":"admin",'
                                   '"quest_progress":{"q":1},"premium_expire_date":"2031-02-03T04:05:06.5Z",'
                                   '"community_subscription_expire_date":"2030-01-01T00:00:00Z"}').encode(),
        "sealed_unknown": b"\x01" + bytes(range(70)),
        "sealed_known": b"\x02\x01",
        "sealed_changed": b"\x02\x02\x05\x01\x03",
        "entity_value": b"\x03" + '"caf\u00e9 \\n \\u0041"'.encode(),
        "date_offset": b"\x042024-02-29T23:59:59.123456789-05:30",
        "date_utc": b"\x041970-01-01T00:00:00Z",
        "date_first_year": b"\x040000-01-01T00:00:00-00:30",
        "date_last_year": b"\x049999-12-31T23:59:59.5+01:00",
        "authenticator_object": b"\x05" + b'{"id":"1","provider":"steam","name":"Ann",'
                                          b'"premium_expire_date":"2030-01-01T00:00:00+01:00","email":"a@b"}',
        "authenticator_array": b"\x05" + b'["1","google","Bo","2030-01-01T00:00:00Z"]',
        "kept_rewards": b"\x06" + b'[{"ty":"item","data":"[2, 5]"},{"ty":"quest","data":"{\\"goldenblade\\":1}"}]',
    }
    for name, data in cases.items():
        write(target, name, data)


def saved_inventory_seeds():
    test = (ROOT / "tests" / "modules" / "inventory" / "saved_inventory_test.cpp").read_text()
    layout = re.search(r'EXPECT_EQ\(\*text, R"\((\{\n  "inventory".*?\n\})\)"\);', test, re.S).group(1)
    write("fuzz_saved_inventory", "written_layout", layout)
    write("fuzz_saved_inventory", "stacks",
          '{"inventory": {"grid": {"slots": [{"stack": [2, 20, "lock", "cheat", "u-1", -1], "is_dirty": true}, '
          '{"stack": null, "is_dirty": false}, {"stack": [34, 1, null, null, "u-2", 5], "is_dirty": true}], '
          '"active": 1, "is_dirty": false}, "active_index": 1, "cursor": {"stack": null, "is_dirty": false}, '
          '"hat_slot": {"stack": [34, 1, null, null, "h", 3], "is_dirty": false}, '
          '"shield_slot": [[68, 1, null, null, "s", 30], false], "active_hat_type": "speedhat", '
          '"active_item_type": "Log", "active_item_skin_idx": 2, "active_shield_type": null, '
          '"active_shield_skin_idx": 0}, "state": "restart", "server": "srv-1"}')


def status_template_seeds():
    for page in sorted((ROOT / "html").glob("*.html.template")):
        text = page.read_text()
        names = sorted(set(re.findall(r"\{\{\s+([^}]+?)\s+\}\}", text)))
        values = "\n".join(name + "=" + name.upper() for name in names[: len(names) // 2])
        write("fuzz_status_templates", "page_" + page.name.split(".")[0], text + (section("values", values) if values else ""))
    write("fuzz_status_templates", "edges",
          "{{ a }} {{b}} {{  c  }} {{\u3000d\u3000}} {{ {{ e }} }} {{ } }} {{ f \xe9 }}" + section("values", "a=1\nb=2"))


def rhai_seeds():
    corpus = ROOT / "tests" / "core" / "rhai" / "corpus"
    helpers = (corpus / "modules" / "helpers.rhai").read_text()
    for script in sorted(corpus.glob("*.rhai")):
        text = script.read_text()
        if "import" in text:
            text += section("helpers", helpers)
        write("fuzz_rhai", script.stem, text)
    # A bare throw raises (), whose error still needs a message.
    write("fuzz_rhai", "throw_unit", "throw")


if __name__ == "__main__":
    for target in ("fuzz_tmx_reader", "fuzz_settings_loader", "fuzz_logging_settings", "fuzz_formula",
                   "fuzz_command_line", "fuzz_forms", "fuzz_tickets", "fuzz_scrambler", "fuzz_forwarded_address",
                   "fuzz_backend_answers", "fuzz_stored_records", "fuzz_saved_inventory", "fuzz_status_templates",
                   "fuzz_rhai"):
        shutil.rmtree(SEEDS / target, ignore_errors=True)
    tmx_seeds()
    settings_seeds()
    logging_seeds()
    formula_seeds()
    command_line_seeds()
    forms_seeds()
    tickets_seeds()
    scrambler_seeds()
    forwarded_seeds()
    backend_answer_seeds()
    stored_record_seeds()
    saved_inventory_seeds()
    status_template_seeds()
    rhai_seeds()
