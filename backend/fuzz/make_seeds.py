#!/usr/bin/env python3
"""Writes the seed inputs of the harnesses into tests/fixtures/fuzz/<harness>/.

Run again after changing it; inputs found by fuzzing that show a fault are added to those
folders by hand, named after the fault."""
import io
import json
import pathlib
import shutil
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "tests" / "fixtures"
OUT = FIXTURES / "fuzz"
SEP = b"\xff"


def put(harness, name, data):
    folder = OUT / harness
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def design(background, overlay=None, **extra):
    d = {"id": "d-1", "name": "Lobby", "targetWidth": 1920, "targetHeight": 1080, "rotationDirection": "90",
         "frameRate": "60p", "background": background, "layoutMode": "background", "widgets": [], "videos": []}
    if overlay is not None:
        d["overlay"] = overlay
    d.update(extra)
    return json.dumps(d, indent=2).encode()


def archive(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data)
    return buf.getvalue()


PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d4944415478da63f8cfc0f01f0005000201a1a2b0d40000000049454e44ae426082")
COLOR = {"kind": "color", "color": "#336699", "imagePath": "", "mode": 3, "htmlUrl": ""}
IMAGE_OVERLAY = {"kind": "image", "imagePath": "/old/overlay.png", "htmlUrl": "", "x": 0, "y": 0, "width": 10, "height": 10}


def main():
    for harness in ("design_text", "design_value", "project", "feed", "digest", "mime", "operator_file"):
        shutil.rmtree(OUT / harness, ignore_errors=True)

    for src in sorted((FIXTURES / "brs").glob("*.json")):
        for harness in ("design_text", "design_value"):
            put(harness, src.name, src.read_bytes())
    for name, text in {"open-list": "[", "cut-object": '{"id":"d","name":', "duplicate-key": '{"id":"a","id":"b"}',
                       "escapes": '{"id":"\\u00e9\\ud83d\\ude00","name":"\\"\\\\\\/\\b\\f\\n\\r\\t"}',
                       "numbers": '{"id":"d","name":"n","targetWidth":1e3,"targetHeight":-0,"background":{"kind":"color","color":"#000000","mode":1.5}}'}.items():
        put("design_text", name, text)
        put("design_value", name, text)

    put("project", "colour-only.sig", archive([("design.json", design(COLOR))]))
    put("project", "colour-pixel.sig", archive([("design.json", design(COLOR)), ("bg.png", PNG)]))
    put("project", "image-and-overlay.sig", archive([
        ("design.json", design({"kind": "image", "color": "#000000", "imagePath": "C:\\pics\\Photo.JPEG", "mode": 2, "htmlUrl": ""},
                               IMAGE_OVERLAY)),
        ("bg.jpg", b"\xff\xd8\xff\xe0jpeg"), ("overlay.png", PNG)]))
    put("project", "stored-entries.sig", archive([("design.json", design(COLOR)), ("bg.png", PNG)], zipfile.ZIP_STORED))
    # Image paths the archive does not back: a local file and a path cut at a NUL.
    put("project", "foreign-image-path.sig", archive([("design.json", design(
        {"kind": "image", "color": "#000000", "imagePath": "/etc/passwd", "mode": 2, "htmlUrl": ""},
        dict(IMAGE_OVERLAY, imagePath="/etc/passwd")))]))
    put("project", "nul-image-path.sig", archive([("design.json", design(
        {"kind": "image", "color": "#000000", "imagePath": "/etc/passwd\u0000.jpg", "mode": 2, "htmlUrl": ""}))]))
    put("project", "not-a-zip.sig", b"PK\x03\x04 not really")
    # Packed by the harness: design.json, background entry, overlay.png.
    image_design = design({"kind": "image", "color": "#000000", "imagePath": "/tmp/pic.png", "mode": 2, "htmlUrl": ""},
                          IMAGE_OVERLAY)
    put("project", "fields-image-and-overlay", SEP.join([image_design, PNG, PNG]))
    put("project", "fields-foreign-paths", SEP.join([design(
        {"kind": "html", "color": "#000000", "imagePath": "/etc/shadow", "mode": 2, "htmlUrl": "https://x.example/"},
        dict(IMAGE_OVERLAY, imagePath="/etc/passwd"))]))

    put("feed", "rss2.xml", """<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel><title>News</title>
<image><url>https://news.example/logo.png</url></image>
<item><title>One &amp; two</title><description><![CDATA[<p>Lead <img src="https://news.example/a.jpg"/> text</p>]]></description>
<media:thumbnail url="https://news.example/t.jpg"/></item>
<item><title>Three</title><description>Plain &lt;b&gt;lead&lt;/b&gt;</description><enclosure url="https://news.example/e.png" type="image/png"/></item>
</channel></rss>""")
    put("feed", "rss1.xml", """<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">
<channel><title>RDF feed</title></channel><item><title>Item</title><description>Text</description></item></rdf:RDF>""")
    put("feed", "atom.xml", """<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title type="text">Atom</title><logo>https://a.example/l.png</logo>
<entry><title>Entry</title><summary type="html">&lt;p&gt;Summary&lt;/p&gt;</summary><content>Body</content></entry></feed>""")
    put("feed", "doctype.xml", """<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY e "x">]><rss><channel><title>&e;</title></channel></rss>""")
    put("feed", "bad-namespace.xml", """<rss><a:channel><title>x</title></a:channel></rss>""")

    put("digest", "sha256-qop.txt", SEP.join([b'Digest realm="player", nonce="abc123", qop="auth,auth-int", algorithm=SHA-256, opaque="xyz"',
                                              b"admin", b"secret", b"/api/v1/info"]))
    put("digest", "rfc2069.txt", SEP.join([b'Digest realm="r", nonce="n"', b"u", b"p", b"/"]))
    put("digest", "escapes-and-next.txt", SEP.join([b'digest  Realm="a \\"quoted\\" \\\\ realm", NONCE=tok, algorithm="MD5-sess", Basic realm="x"',
                                                    b'us"er', b"pw", b"/upload?a=1"]))
    put("digest", "other-scheme.txt", b'Basic realm="x"')

    settings = json.dumps({"players": [{"id": "p", "dwsPassword": "secret"}], "theme": "dark"}).encode()
    put("mime", "plain.txt", SEP.join([b"Ann", b"ann@example.com", b"Hello", b"<p>Hi</p>", b"", b"", b"", settings]))
    put("mime", "international.txt", SEP.join(["Zoë Ünal".encode(), "zoe@bücher.example".encode(), "Grüße – ein Test".encode(),
                                               "<p>Größe\r\n" .encode() + b"x" * 200 + b"</p>", "bild ä.png".encode(),
                                               b"image/png; name=x", PNG, b"[]"]))
    put("mime", "ip-literal.txt", SEP.join([b"", b"ops@[192.0.2.1]", b"Ping", b"text", b"notes.txt", b"text/plain",
                                            b"line one\nline two\n", b"{}"]))
    put("mime", "bare-cr-in-7bit-bodies.txt", SEP.join([b"Ann", b"ann@example.com", b"Hi", b"<p>one\rtwo</p>", b"notes.txt",
                                                        b"text/plain", b"a\rb\r", b"{}"]))
    put("mime", "no-sender.txt", SEP.join([b"", b"", b"=?utf-8?q?x?= subject", b"\x00\x01 binary", b"a\"b.bin", b"bad type",
                                           bytes(range(256)), b"not json"]))

    put("operator_file", "template.cfg", "# Lumatrope Zirerir main configuration file.\n#\n"
        "# max_video_player: maximum number of simultaneous video windows a design can\n"
        "# use - caps both the toolbar's \"+ Add Video\" entry and how many videos\n"
        "# survive loading a design/.sig that has more. 2 is the tested default;\n"
        "# increase for larger, more capable players.\nmax_video_player=2\n#\n"
        "# html_reload_minutes: how often a deployed HTML widget's page reloads\n"
        "# itself from scratch, to pick up content that changed since it first\n"
        "# loaded. 15 is the tested default; raise it for slow-changing content, or\n"
        "# lower it for content that needs to stay fresher.\nhtml_reload_minutes=15\n")
    put("operator_file", "spaced-plus.cfg", "  max_video_player =  +3  \r\n# html_reload_minutes=9\nhtml_reload_minutes=0")
    put("operator_file", "defaults.cfg", "max_video_player=-1\nMAX_VIDEO_PLAYER=7\nhtml_reload_minutes=4294967296\n")
    put("operator_file", "lists-and-mail.cfg", "1280 x 720\n+1920X+1080\n3840*2160\nx5\nsmtp_host=smtp.example\n"
                                               "feedback_mailbox=fb@example.org\nsmtp_user=u\nsmtp_password=p=w\nsmtp_port=587\n")
    put("operator_file", "not-utf8.cfg", b"max_video_player=5\n\xc3\x28\n")


if __name__ == "__main__":
    main()
