"""Black-box tests of the simulator's web interface over the network."""

import base64
import re
import socket
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET

import pytest

from e2sim_proc import E2Sim

TV_BOUQUETS = ('getallservices?sRef=1:7:1:0:0:0:0:0:0:0:(type%20==%201)%20||%20(type%20==%2017)'
               '%20||%20(type%20==%20195)%20||%20(type%20==%2025)FROM%20BOUQUET%20"bouquets.tv"'
               '%20ORDER%20BY%20bouquet')
TV_PROVIDERS = ('getallservices?sRef=1:7:1:0:0:0:0:0:0:0:(type%20==%201)%20||%20(type%20==%2017)'
                '%20||%20(type%20==%20195)%20||%20(type%20==%2025)%20FROM%20PROVIDERS%20ORDER%20BY%20name')
RADIO_PROVIDERS = ('getallservices?sRef=1:7:2:0:0:0:0:0:0:0:(type%20==%202)%20FROM%20PROVIDERS'
                   '%20ORDER%20BY%20name')
RADIO_BOUQUETS = ('getallservices?sRef=1:7:2:0:0:0:0:0:0:0:(type%20==%202)FROM%20BOUQUET%20'
                  '"bouquets.radio"%20ORDER%20BY%20bouquet')


@pytest.fixture(scope="module")
def sim():
    s = E2Sim()
    yield s
    assert s.stop() == 0


@pytest.fixture(autouse=True)
def fresh(sim):
    sim.reset(state=True)
    yield


def q(text):
    return urllib.parse.quote(text, safe="")


def current_ref(sim):
    return sim.web_cmd("getcurrent").xml().find("e2service/e2servicereference").text


def state_result(answer):
    root = answer.xml()
    assert root.tag == "e2simplexmlresult"
    return root.findtext("e2state")


# -- transport ----------------------------------------------------------------

@pytest.mark.parametrize("auth,status", [
    (("root", "tunerpwd"), 200),
    (None, 401),
    (("root", "wrong"), 401),
    (("admin", "tunerpwd"), 401),
])
def test_deviceinfo_needs_credentials(sim, auth, status):
    a = sim.get("/web/deviceinfo", auth=auth)
    assert a.status == status
    if status == 401:
        assert a.headers["WWW-Authenticate"].startswith("Basic")


def test_unknown_paths_answer_404(sim):
    assert sim.get("/web/nosuchcommand").status == 404
    assert sim.get("/nothing/here").status == 404
    assert sim.get("/sim/nothing", auth=None).status == 404


def test_http10_request_gets_full_answer_and_close(sim):
    # The program's transfers use HTTP 1.0: the answer must be complete and
    # the connection closed by the server.
    with socket.create_connection(("127.0.0.1", sim.web), timeout=10) as c:
        c.sendall(b"GET /web/deviceinfo HTTP/1.0\r\nAuthorization: Basic cm9vdDp0dW5lcnB3ZA==\r\n\r\n")
        data = b""
        while True:
            chunk = c.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    assert b" 200 " in head.split(b"\r\n")[0]
    length = int(re.search(rb"Content-Length: (\d+)", head).group(1))
    assert len(body) == length
    assert ET.fromstring(body).tag == "e2deviceinfo"


def test_https_works_with_checks_off():
    s = E2Sim(https=True)
    try:
        a = s.get("/web/deviceinfo")
        assert a.status == 200
        assert a.xml().findtext("e2devicename") == "dm900"
        assert s.get("/web/deviceinfo", auth=None).status == 401
        assert s.get("/sim/state", auth=None).status == 200
    finally:
        assert s.stop() == 0


def test_two_parallel_requests(sim):
    # A client that has not finished its request holds one connection open;
    # others must still be answered, and two requests at once both succeed.
    with socket.create_connection(("127.0.0.1", sim.web), timeout=10) as hanging:
        hanging.sendall(b"GET /web/deviceinfo HTTP/1.1\r\nHost: x\r\n")
        results = []
        threads = [threading.Thread(target=lambda c=c: results.append(sim.web_cmd(c).status))
                   for c in ("getcurrent", "timerlist")]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        assert results == [200, 200]


# -- every command answers well-formed XML with its root ------------------------

def commands_and_roots(sim):
    ds = sim.dataset()
    ref = ds["tv_bouquets"][0]["services"][1]["ref"]
    bref = ds["tv_bouquets"][0]["ref"].replace(" ", "%20")
    rec = ds["recordings"][0]
    return [
        ("deviceinfo", "e2deviceinfo", ["e2webifversion", "e2devicename", "e2frontends", "e2network", "e2hdds"]),
        ("powerstate?newstate=-1", "e2powerstate", ["e2instandby"]),
        ("getcurrent", "e2currentserviceinformation", ["e2service"]),
        (TV_BOUQUETS, "e2servicelistrecursive", ["e2bouquet"]),
        (TV_PROVIDERS, "e2servicelistrecursive", ["e2bouquet"]),
        (RADIO_BOUQUETS, "e2servicelistrecursive", ["e2bouquet"]),
        (RADIO_PROVIDERS, "e2servicelistrecursive", ["e2bouquet"]),
        ("epgservicenow?sRef=" + ref, "e2eventlist", ["e2event"]),
        ("epgservicenext?sRef=" + ref, "e2eventlist", ["e2event"]),
        ("getaudiotracks", "e2audiotracklist", ["e2audiotrack"]),
        ("selectaudiotrack?id=0", "e2simplexmlresult", ["e2state"]),
        ("streamsubservices?sRef=" + ref, "e2servicelist", ["e2service"]),
        ("epgsimilar?sRef=%s&eventid=1" % ref, "e2eventlist", []),
        ("serviceplayable?sRef=" + ref, "e2serviceplayable", ["e2isplayable"]),
        ("zap?sRef=" + ref, "e2simplexmlresult", ["e2state", "e2statetext"]),
        ("getlocations", "e2locations", ["e2location"]),
        ("movielist?dirname=" + q(rec["path"].rsplit("/", 1)[0] + "/"), "e2movielist", ["e2movie"]),
        ("moviedelete?sRef=" + q("1:0:0:0:0:0:0:0:0:0:/hdd/movie/none.ts"), "e2simplexmlresult", ["e2state"]),
        ("gettags", "e2tags", ["e2tag"]),
        ("timerlist", "e2timerlist", ["e2timer"]),
        ("timerdelete?sRef=%s&begin=1&end=2" % ref, "e2simplexmlresult", ["e2state"]),
        ("timerchange?sRef=%s&begin=1&end=2&name=x&description=y&eit=0&disabled=0&justplay=0"
         "&afterevent=3&repeated=0&channelOld=%s&beginOld=1&endOld=2&deleteOldOnSave=1" % (ref, ref),
         "e2simplexmlresult", ["e2state"]),
        ("timeraddbyeventid?sRef=%s&eventid=1&justplay=0&dirname=/hdd/movie/&tags=" % ref,
         "e2simplexmlresult", ["e2state"]),
        ("epgservice?sRef=" + ref, "e2eventlist", ["e2event"]),
        ("epgnow?bRef=" + bref, "e2eventlist", ["e2event"]),
        ("epgnext?bRef=" + bref, "e2eventlist", ["e2event"]),
        ("epgsearch?search=Tagesschau", "e2eventlist", ["e2event"]),
        ("epgbouquet?bRef=%s&time=%d" % (bref, time.time()), "e2eventlist", ["e2event"]),
        ("signal", "e2frontendstatus", ["e2snrdb", "e2snr", "e2ber", "e2acg"]),
        ("remotecontrol?command=352", "e2remotecontrol", ["e2result"]),
        ("remotecontrol?command=352&type=long", "e2remotecontrol", ["e2result"]),
        ("message?text=Hallo&type=1&timeout=5", "e2simplexmlresult", ["e2state"]),
    ]


def test_every_command_answers_its_root(sim):
    for command, root, children in commands_and_roots(sim):
        a = sim.web_cmd(command)
        assert a.status == 200, command
        assert a.body.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'), command
        doc = a.xml()
        assert doc.tag == root, command
        for child in children:
            assert doc.find(child) is not None, (command, child)


def test_event_fields_are_complete_and_now_is_now(sim):
    ref = current_ref(sim)
    now = time.time()
    ev = sim.web_cmd("epgservicenow?sRef=" + ref).xml().find("e2event")
    for name in ("e2eventid", "e2eventstart", "e2eventduration", "e2eventtitle", "e2eventdescription",
                 "e2eventdescriptionextended", "e2eventservicereference", "e2eventservicename"):
        assert ev.find(name) is not None, name
    start, dur = int(ev.findtext("e2eventstart")), int(ev.findtext("e2eventduration"))
    assert start <= now < start + dur
    nxt = sim.web_cmd("epgservicenext?sRef=" + ref).xml().find("e2event")
    assert int(nxt.findtext("e2eventstart")) == start + dur


# -- service lists ----------------------------------------------------------------

@pytest.mark.parametrize("command,key", [
    (TV_BOUQUETS, "tv_bouquets"), (TV_PROVIDERS, "tv_providers"),
    (RADIO_BOUQUETS, "radio_bouquets"), (RADIO_PROVIDERS, "radio_providers"),
])
def test_service_lists_match_the_data_set(sim, command, key):
    expected = sim.dataset()[key]
    doc = sim.web_cmd(command).xml()
    got = []
    for b in doc.findall("e2bouquet"):
        services = [(s.findtext("e2servicereference"), s.findtext("e2servicename"))
                    for s in b.findall("e2servicelist/e2service")]
        got.append((b.findtext("e2servicereference"), b.findtext("e2servicename"), services))
    # Names with "&", quotes and umlauts come back unchanged after parsing.
    assert got == [(b["ref"], b["name"], [(s["ref"], s["name"]) for s in b["services"]])
                   for b in expected]


def test_default_data_set_looks_like_a_household(sim):
    ds = sim.dataset()
    technik = ds["tv_bouquets"].pop()  # the stream kinds' test services come last
    assert technik["name"] == "Technik" and len(technik["services"]) == 8
    assert 8 <= len(ds["tv_bouquets"]) <= 12 and len(ds["radio_bouquets"]) == 4
    for b in ds["tv_bouquets"]:
        real = [s for s in b["services"] if not s["marker"]]
        assert 20 <= len(real) <= 120
        assert b["ref"].startswith('1:7:1:0:0:0:0:0:0:0:FROM BOUQUET "userbouquet.')
    assert any(s["marker"] for b in ds["tv_bouquets"] for s in b["services"])
    provider_entries = sum(len(b["services"]) for b in ds["tv_providers"] + ds["radio_providers"])
    assert 1300 <= provider_entries <= 1800
    refs = [s["ref"] for b in ds["tv_providers"] for s in b["services"]]
    assert len(refs) > len(set(refs))  # some services are in two providers
    assert any(r.startswith("1:0:19:") for r in refs)
    names = [s["name"] for b in ds["tv_providers"] for s in b["services"]]
    assert any("&" in n for n in names) and any('"' in n for n in names)
    assert any(ch in "".join(names) for ch in "äöüÄÖÜß")
    assert len(ds["locations"]) == 3 and 35 <= len(ds["recordings"]) <= 45


def test_same_seed_same_data_other_seed_other_data(sim):
    again, other = E2Sim("--seed", "1"), E2Sim("--seed", "7")
    try:
        assert again.dataset() == sim.dataset()
        assert other.dataset() != sim.dataset()
    finally:
        again.stop()
        other.stop()


def test_bouquet_epg_accepts_provider_refs_with_raw_operators(sim):
    # Provider references hold quotes, "==" and "&&"; callers send them
    # unescaped apart from blanks.
    prov = sim.dataset()["tv_providers"][0]
    a = sim.web_cmd("epgnow?bRef=" + prov["ref"].replace(" ", "%20"))
    refs = [e.findtext("e2eventservicereference") for e in a.xml().findall("e2event")]
    assert refs == [s["ref"] for s in prov["services"]]


@pytest.mark.parametrize("needle", ["Sch%C3%A4tze", "Sch%E4tze", "sch%C3%A4TZE"])
def test_epgsearch_finds_umlauts_in_utf8_and_latin1(sim, needle):
    titles = {e.findtext("e2eventtitle") for e in sim.web_cmd("epgsearch?search=" + needle).xml()}
    assert titles == {"Schätze der Welt"}


def test_subservices_of_the_option_channel(sim):
    ds = sim.dataset()
    main, subs = next(iter(ds["subservices"].items()))
    items = sim.web_cmd("streamsubservices?sRef=" + main).xml().findall("e2service")
    assert [i.findtext("e2servicereference") for i in items] == [main] + subs
    assert sim.web_cmd("serviceplayable?sRef=" + subs[0]).xml().findtext("e2isplayable") == "True"


# -- state changes ------------------------------------------------------------------

def test_zap_changes_getcurrent(sim):
    target = sim.dataset()["tv_bouquets"][1]["services"]
    target = next(s for s in target if not s["marker"])
    assert state_result(sim.web_cmd("zap?sRef=" + q(target["ref"]))) == "True"
    assert current_ref(sim) == target["ref"]
    assert sim.state()["zaps"] == [target["ref"]]
    # An unknown reference is refused and changes nothing.
    assert state_result(sim.web_cmd("zap?sRef=1:0:1:FFFF:1:1:0:0:0:0:")) == "False"
    assert current_ref(sim) == target["ref"]


def test_powerstates(sim):
    def standby():
        return sim.web_cmd("powerstate?newstate=-1").xml().findtext("e2instandby")

    assert standby() == "false"
    assert sim.web_cmd("powerstate?newstate=0").xml().findtext("e2instandby") == "true"
    assert standby() == "true"
    sim.web_cmd("powerstate?newstate=0")
    for n in (1, 2, 3):
        sim.web_cmd("powerstate?newstate=%d" % n)
    st = sim.state()
    assert st["standby"] is False
    assert st["powerstates"] == [-1, 0, -1, 0, 1, 2, 3]


def test_audio_track_selection(sim):
    ref = next(s["ref"] for b in sim.dataset()["tv_bouquets"] for s in b["services"]
               if s["ref"].startswith("1:0:19:"))
    sim.web_cmd("zap?sRef=" + ref)
    tracks = sim.web_cmd("getaudiotracks").xml().findall("e2audiotrack")
    if len(tracks) < 2:
        pytest.skip("first HD service has one track")
    assert [t.findtext("e2audiotrackactive") for t in tracks] == ["True", "False"]
    assert state_result(sim.web_cmd("selectaudiotrack?id=1")) == "True"
    tracks = sim.web_cmd("getaudiotracks").xml().findall("e2audiotrack")
    assert [t.findtext("e2audiotrackactive") for t in tracks] == ["False", "True"]
    assert state_result(sim.web_cmd("selectaudiotrack?id=9")) == "False"


def test_messages_and_keys_are_recorded(sim):
    sim.web_cmd("message?text=" + q("Grüße & \"Hallo\"") + "&type=1&timeout=5")
    assert state_result(sim.web_cmd("message?text=&type=1&timeout=5")) == "False"
    sim.web_cmd("remotecontrol?command=352")
    sim.web_cmd("remotecontrol?command=115&type=long")
    st = sim.state()
    assert st["messages"] == ['Grüße & "Hallo"']
    assert st["keys"] == [352, 115]


def test_sim_set_and_request_log(sim):
    ref = sim.dataset()["radio_bouquets"][0]["services"][1]["ref"]
    assert sim.get("/sim/set?standby=1&current=" + q(ref), auth=None).status == 200
    assert current_ref(sim) == ref
    assert sim.web_cmd("powerstate?newstate=-1").xml().findtext("e2instandby") == "true"
    assert sim.get("/sim/set?current=1:0:1:FFFF:0:0:0:0:0:0:", auth=None).status == 400
    for i in range(1010):
        sim.get("/web/x%d" % i)
    reqs = sim.state()["requests"]
    assert len(reqs) == 1000 and reqs[-1] == "/web/x1009"


# -- timers -------------------------------------------------------------------------

def timers(sim):
    return [(t.findtext("e2servicereference"), int(t.findtext("e2timebegin")),
             int(t.findtext("e2timeend")), t) for t in sim.web_cmd("timerlist").xml()]


def test_timer_add_change_disable_delete_round_trip(sim):
    ref = current_ref(sim)
    events = sim.web_cmd("epgservice?sRef=" + ref).xml().findall("e2event")
    ev = events[3]
    eid, start = ev.findtext("e2eventid"), int(ev.findtext("e2eventstart"))
    end = start + int(ev.findtext("e2eventduration"))
    before = len(timers(sim))

    add = "timeraddbyeventid?sRef=%s&eventid=%s&justplay=0&dirname=/hdd/movie/&tags=Tessaro" % (ref, eid)
    assert state_result(sim.web_cmd(add)) == "True"
    assert state_result(sim.web_cmd(add)) == "False"  # the same timer twice is a conflict
    mine = [t for t in timers(sim) if t[:3] == (ref, start, end)]
    assert len(mine) == 1 and mine[0][3].findtext("e2name") == ev.findtext("e2eventtitle")
    assert mine[0][3].findtext("e2tags") == "Tessaro"

    change = ("timerchange?sRef=%s&begin=%d&end=%d&name=%s&description=%s&dirname=/media/usb/movie/"
              "&tags=Krimi&eit=%s&disabled=0&justplay=1&afterevent=1&repeated=3&channelOld=%s"
              "&beginOld=%d&endOld=%d&deleteOldOnSave=1" %
              (ref, start - 300, end + 600, q("Neu & \"besser\""), q("Grüße"), eid, ref, start, end))
    assert state_result(sim.web_cmd(change)) == "True"
    now = {t[:3]: t[3] for t in timers(sim)}
    assert (ref, start, end) not in now
    t = now[(ref, start - 300, end + 600)]
    assert [t.findtext(k) for k in ("e2name", "e2description", "e2location", "e2tags", "e2justplay",
                                    "e2afterevent", "e2repeated", "e2disabled")] == \
        ['Neu & "besser"', "Grüße", "/media/usb/movie/", "Krimi", "1", "1", "3", "0"]

    # Disabling uses the short form without dirname and tags: those stay.
    disable = ("timerchange?sRef=%s&begin=%d&end=%d&name=x&description=y&eit=%s&disabled=1&justplay=1"
               "&afterevent=1&repeated=3&channelOld=%s&beginOld=%d&endOld=%d&deleteOldOnSave=1" %
               (ref, start - 300, end + 600, eid, ref, start - 300, end + 600))
    assert state_result(sim.web_cmd(disable)) == "True"
    t = {k[:3]: k[3] for k in timers(sim)}[(ref, start - 300, end + 600)]
    assert (t.findtext("e2disabled"), t.findtext("e2location"), t.findtext("e2tags")) == \
        ("1", "/media/usb/movie/", "Krimi")

    # The program's delete command ends with a line feed.
    delete = "timerdelete?sRef=%s&begin=%d&end=%d%%0A" % (ref, start - 300, end + 600)
    assert state_result(sim.web_cmd(delete)) == "True"
    assert state_result(sim.web_cmd(delete)) == "False"
    assert len(timers(sim)) == before
    assert sim.state()["timers"] == before


def test_timer_list_kinds_and_cleanup(sim):
    ts = [t[3] for t in timers(sim)]
    assert any(t.findtext("e2justplay") == "1" for t in ts)
    assert any(t.findtext("e2disabled") == "1" for t in ts)
    assert any(t.findtext("e2repeated") != "0" for t in ts)
    assert {t.findtext("e2state") for t in ts} >= {"0", "2", "3"}
    assert state_result(sim.web_cmd("timercleanup")) == "True"
    left = [t[3].findtext("e2state") for t in timers(sim)]
    assert "3" not in left and len(left) == len(ts) - 2


def test_timer_change_of_unknown_timer_fails(sim):
    ref = current_ref(sim)
    a = sim.web_cmd("timerchange?sRef=%s&begin=100&end=200&name=a&description=b&eit=0&disabled=0"
                    "&justplay=0&afterevent=3&repeated=0&channelOld=%s&beginOld=1&endOld=2"
                    "&deleteOldOnSave=1" % (ref, ref))
    assert state_result(a) == "False"


# -- faults ---------------------------------------------------------------------------

@pytest.mark.parametrize("status", [401, 404, 500])
def test_fault_status(sim, status):
    assert sim.fault("cmd=getcurrent&status=%d" % status) == 200
    a = sim.web_cmd("getcurrent")
    assert a.status == status and b"<html" in a.body
    assert sim.web_cmd("deviceinfo").status == 200  # only that command
    sim.reset()
    assert sim.web_cmd("getcurrent").status == 200


def test_fault_malformed_and_wrong_root(sim):
    sim.fault("cmd=timerlist&malformed=1")
    with pytest.raises(ET.ParseError):
        sim.web_cmd("timerlist").xml()
    sim.reset()
    sim.fault("cmd=timerlist&wrongroot=1")
    root = sim.web_cmd("timerlist").xml()
    assert root.tag != "e2timerlist" and root.find("e2timer") is not None


def test_fault_n_empty_answers_then_good(sim):
    sim.fault("cmd=getaudiotracks&empty=3")
    bodies = [sim.web_cmd("getaudiotracks") for _ in range(4)]
    assert [(a.status, a.body) for a in bodies[:3]] == [(200, b"")] * 3
    assert bodies[3].xml().tag == "e2audiotracklist"


def test_fault_truncate_random_endless_and_hang(sim):
    whole = sim.web_cmd("getcurrent").body
    sim.fault("cmd=getcurrent&truncate=40")
    assert sim.web_cmd("getcurrent").body == whole[:40]
    sim.fault("cmd=deviceinfo&random=1")
    assert not sim.web_cmd("deviceinfo").body.startswith(b"<?xml")
    sim.fault("cmd=getallservices&endless=1")
    with socket.create_connection(("127.0.0.1", sim.web)) as c:
        c.sendall(b"GET /web/getallservices HTTP/1.0\r\nAuthorization: Basic %s\r\n\r\n"
                  % base64.b64encode(b"root:tunerpwd"))
        got = b""
        while len(got) < 1 << 20:
            got += c.recv(65536)
        assert b"Content-Length" not in got.split(b"\r\n\r\n")[0]
        assert got.count(b"<e2bouquet>") > 1000
    sim.fault("cmd=getcurrent&hang=1")
    with socket.create_connection(("127.0.0.1", sim.web)) as c:
        c.sendall(b"GET /web/getcurrent HTTP/1.0\r\nAuthorization: Basic %s\r\n\r\n"
                  % base64.b64encode(b"root:tunerpwd"))
        c.settimeout(1.5)
        with pytest.raises(socket.timeout):
            c.recv(1)
    assert sim.web_cmd("deviceinfo").status == 200  # the held connection blocks nobody


def test_fault_serviceplayable_and_stream_faults_are_kept(sim):
    ref = current_ref(sim)
    sim.fault("serviceplayable=False")
    assert sim.web_cmd("serviceplayable?sRef=" + ref).xml().findtext("e2isplayable") == "False"
    assert sim.fault("stream=stall&after=2") == 200
    assert sim.fault("stream_rate=50000") == 200
    assert sim.fault("stream=sideways") == 400
    assert sim.fault("cmd=deviceinfo&delay_ms=abc") == 400
    sim.reset()
    assert sim.web_cmd("serviceplayable?sRef=" + ref).xml().findtext("e2isplayable") == "True"


def test_reset_with_state_restores_recordings_and_current(sim):
    first = current_ref(sim)
    rec = sim.dataset()["recordings"][0]
    assert state_result(sim.web_cmd("moviedelete?sRef=" + q(rec["ref"]))) == "True"
    listed = sim.web_cmd("movielist?dirname=" + q(rec["path"].rsplit("/", 1)[0] + "/")).xml()
    assert rec["ref"] not in [m.findtext("e2servicereference") for m in listed]
    sim.web_cmd("zap?sRef=" + sim.dataset()["tv_bouquets"][2]["services"][3]["ref"])
    sim.reset(state=True)
    assert current_ref(sim) == first
    listed = sim.web_cmd("movielist?dirname=" + q(rec["path"].rsplit("/", 1)[0] + "/")).xml()
    assert rec["ref"] in [m.findtext("e2servicereference") for m in listed]
