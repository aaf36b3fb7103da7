#!/usr/bin/env python3
"""Generates the scene files under scenes/: town.json (the whole town) and the small demo.json and
rooms.json used by tests. Every price and timing is in one place (ECONOMY, PAYMENT, TIMES).

    python3 tools/town/make_town.py            # writes scenes/*.json
    python3 tools/town/make_town.py OUT_DIR
    python3 tools/town/make_town.py --crowd [FILE]   # the crowd town, bench/crowd.json by default

Coordinates: x east, y up, z north; the camera looks north. Group objects sit at the origin or
are only translated, so a child's world position is its parent's plus its own.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(__file__))
from scene_kit import Obj, solid, trigger, visual, write  # noqa: E402

# --- Economy: prices in wallet units, payments per customer kind (see scenes/README.md) -------
ECONOMY = {
    "stop_upgrade": [60, 160],     # each line-1 stop: 3rd seat, 4th seat
    "line1_second_stop": 60,       # the town's first purchase (see the opening in build())
    "line1_third_stop": 150,
    "line2_area": 500, "line2_second_stop": 350,
    "line3_area": 900, "line3_second_stop": 600,
    "game_room": 600, "game_tables": [300, 400],
    "lab": 800, "lab_stages": [300, 500, 700],
    "discussion_room": 1000,
}
# Payment template per customer kind: "@Money" (10), "@CashPile" (4 x 10) or "@FarePile" (the
# same four, landing on the stop's pay spot).
PAYMENT = {"line1": "@FarePile", "line2": "@FarePile", "line3": "@FarePile",
           "game": "@CashPile", "lab": "@Money", "discussion": "@CashPile"}
PAY_SPOT_SIDE = 2.5  # a stop's pay spot lies this far east of where its passengers wait
# Where a fare lands from the paying passenger: on the pay spot to its right (a waiting passenger
# stops about 0.6 short of the stop, the player stands on the middle of the spot).
FARE_AT = (PAY_SPOT_SIDE, 0.6)
TIMES = {"game_play": 8, "lab_listen": 6, "discussion": 6, "passenger_speed": 4}

# --- Colours -----------------------------------------------------------------------------------
GRASS = (0.55, 0.75, 0.45)
ROAD = (0.35, 0.35, 0.38)
PAVING = (0.8, 0.78, 0.72)
WALL = (0.92, 0.9, 0.85)
WOOD = (0.65, 0.45, 0.28)
FENCE = (0.55, 0.38, 0.25)
BUY = (0.2, 0.8, 0.4)
STOP = (0.3, 0.55, 0.95)
SKIN = (0.95, 0.8, 0.65)
# Each line's passengers and buses; none near the player's blue (0.2, 0.4, 0.9).
LINE_COLORS = {1: (1.0, 0.8, 0.15), 2: (0.45, 0.78, 0.2), 3: (0.85, 0.25, 0.3)}
LAB_FLOOR = (0.3, 0.34, 0.45)

templates = []


def T(name, **kw):
    t = Obj(name, template=True, **kw)
    templates.append(t)
    return t


# =============================================================================== templates =====

def money_templates():
    m = T("Money", at=(0, 0.15, 0), tag="Money")
    trigger(m, (0.7, 0.4, 0.7), center=(0, 0, 0))
    visual(m, "box", (0.5, 0.12, 0.3), (0.3, 0.75, 0.35), "money")
    # A cash pile: four money items that spread out and become collectable when they land.
    pile = T("CashPile", at=(0, 0.6, 0))
    items = []
    for i, (dx, dz) in enumerate([(-0.1, 0.1), (0.1, 0.1), (-0.1, -0.1), (0.1, -0.1)]):
        it = pile.child(f"Cash{i}", (dx, 0, dz), tag="Money")
        trigger(it, (0.7, 0.4, 0.7), center=(0, 0, 0), enabled=False)
        visual(it, "box", (0.5, 0.12, 0.3), (0.3, 0.75, 0.35), "money")
        items.append(f"./Cash{i}")
    pile.add("CashBatch", money=items, val=0.45, jumpPower=1.2, duration=0.45, durationRot=0.5)
    # A passenger's fare: the same pile, but it lands at the feet of the player on the pay spot,
    # not where the next passenger will wait, and spreads less so that all four touch the player.
    fare = T("FarePile", at=(0, 0.6, 0))
    items = []
    for i, (dx, dz) in enumerate([(-0.1, 0.1), (0.1, 0.1), (-0.1, -0.1), (0.1, -0.1)]):
        it = fare.child(f"Cash{i}", (FARE_AT[0] + dx, 0, FARE_AT[1] + dz), tag="Money")
        trigger(it, (0.7, 0.4, 0.7), center=(0, 0, 0), enabled=False)
        visual(it, "box", (0.5, 0.12, 0.3), (0.3, 0.75, 0.35), "money")
        items.append(f"./Cash{i}")
    fare.add("CashBatch", money=items, val=0.3, jumpPower=1.2, duration=0.45, durationRot=0.5)


def small_templates():
    rc = T("Receipt")
    visual(rc, "box", (0.5, 0.03, 0.65), (1, 1, 1), "receipt")  # big enough to see on a phone
    sheet = T("Sheet")
    sheet.add("Paper", pt=0)
    visual(sheet, "box", (0.5, 0.03, 0.7), (0.97, 0.97, 0.95), "sheet")
    product = T("Parcel")
    product.add("Paper", pt=2)
    visual(product, "box", (0.5, 0.2, 0.6), (0.75, 0.6, 0.4), "sheet")
    loose = T("LooseSheet")
    loose.add("Tablepaper").add("RigidBody", isKinematic=True)
    trigger(loose, (0.4, 0.1, 0.5), center=(0, 0, 0))
    visual(loose, "box", (0.5, 0.03, 0.7), (0.97, 0.97, 0.95), "sheet")
    hp = T("Headphone", tag="HeadPhone")
    visual(hp, "box", (0.35, 0.3, 0.15), (0.15, 0.15, 0.2), "headphone")


def character(o, color, kind, head=SKIN):
    visual(o, "capsule", (0.7, 1.8, 0.5), color, kind, head=head)


def walker(t, color, speed=3.5):
    """What every customer carries: an agent, an animator, a body volume."""
    t.add("NavAgent", speed=speed, stoppingDistance=0.1)
    t.add("Animator")
    t.add("CapsuleCollider", isTrigger=True, radius=0.3, height=1.8, center=[0, 0.9, 0])
    t.add("RigidBody", isKinematic=True)
    character(t, color, "customer")


def queueing(t, follow_speed):
    """Child 0 the receipt landing point, child 1 the back volume others queue behind."""
    t.add("SplineFollower", followSpeed=follow_speed)
    t.child("Hands", (0, 1.1, 0.45))
    # The back volume is a body of its own, so its contacts are reported to it alone: the customer
    # stops only when its own body is inside someone's back volume, never because two back volumes
    # touch (two customers spawned close together would otherwise hold each other still for good).
    back = t.child("Back", (0, 0, -0.5), tag="Customer_back")
    back.add("RigidBody", isKinematic=True)
    trigger(back, (0.5, 1.6, 0.2), center=(0, 0.9, 0))


def customer_templates():
    for line, cls in [(1, "Customer"), (2, "Customer2"), (3, "Customer3")]:
        t = T(f"Passenger{line}")
        walker(t, LINE_COLORS[line])
        queueing(t, TIMES["passenger_speed"])
        t.add(cls, anim=".", moneyPrefab=PAYMENT[f"line{line}"])
    g = T("Gamer")
    walker(g, (0.6, 0.4, 0.85))
    queueing(g, TIMES["passenger_speed"])
    g.add("customerRoom2", anim=".", eatingTime=TIMES["game_play"], moneyPrefab=PAYMENT["game"])
    lab = T("Listener")
    walker(lab, (0.3, 0.75, 0.7))
    hp = lab.child("Headphone", (0, 1.65, 0), active=False)
    visual(hp, "box", (0.35, 0.3, 0.15), (0.15, 0.15, 0.2), "headphone")
    lab.add("DigitalLab_customer", anim=".", eatingTime=TIMES["lab_listen"], headphone="./Headphone",
            moneyPrefab=PAYMENT["lab"])
    d = T("Talker")
    walker(d, (0.95, 0.55, 0.3))
    queueing(d, TIMES["passenger_speed"])
    fill = d.child("FillRing", (0, 2.3, 0), active=False)
    fill.add("FillImage")
    visual(fill, "plane", (0.6, 0.01, 0.6), (0.2, 0.9, 0.3), "fill")
    d.add("Disscusion_customer", anim=".", eatingTime=TIMES["discussion"], moneyPrefab=PAYMENT["discussion"],
          Fillimg="./FillRing", fillimgobject="./FillRing")


def count_labels(bus):
    # Passengers, a slash, seats: the front ends draw a parent's labels as one badge, in order of
    # their x, so it reads "2 / 4" rather than "2 4" (twenty-four).
    text = bus.child("CountText", (0, 3.2, 0), active=False)
    text.child("Count", (-0.6, 0, 0)).add("WorldLabel", text="0")
    text.child("Slash", (0, 0, 0)).add("WorldLabel", text="/")
    text.child("Total", (0.6, 0, 0)).add("WorldLabel", text="0")
    return dict(passengercount="./CountText/Count", total_passenger="./CountText/Total",
                passengercountText="./CountText")


def bus_templates():
    seat_at = [(-0.4, 0, -0.5), (0.4, 0, -0.5), (-0.4, 0, 0.5), (0.4, 0, 0.5)]
    # Line 1: three bodies (one per stage of the stop), four seats opened by the stop's stage.
    b = T("Bus1", tag="Vehicle")
    b.add("RigidBody", isKinematic=True)
    trigger(b, (1.6, 2, 1.6))
    sizes = [(2.2, 2.0, 4.5), (2.4, 2.3, 5.5), (2.6, 2.6, 6.5)]
    shades = [(1.0, 0.8, 0.15), (1.0, 0.6, 0.1), (0.95, 0.4, 0.1)]
    for i in range(3):
        body = b.child(f"Body{i}", (0, sizes[i][1] / 2, 0), active=(i == 0))
        visual(body, "box", sizes[i], shades[i], "bus")
    for i in range(4):
        b.child(f"Seat{i}", seat_at[i], active=False).add("PassengerSeats")
    # passengersseats: the stage-0 seat count, what the bus holds before it reads its stop's stage.
    b.add("Bus", mindistance=0.3, speed=12, animDuration=0.5, passengersseats=2,
          upgradedcars=[f"./Body{i}" for i in range(3)], passengerSeat=[f"./Seat{i}" for i in range(4)],
          **count_labels(b))
    # Lines 2 and 3: one body (the first child, hidden at the exit), seats all open.
    for line, cls, seat_cls, seats in [(2, "Bus2", "Passengerseats2", 4), (3, "Bus3", "Passengerseats3", 2)]:
        b = T(f"Bus{line}", tag="Vehicle")
        b.add("RigidBody", isKinematic=True)
        trigger(b, (1.6, 2, 1.6))
        body = b.child("Body", (0, 1.1, 0))
        visual(body, "box", (2.4, 2.2, 5.5), LINE_COLORS[line], "bus")
        for i in range(seats):
            b.child(f"Seat{i}", seat_at[i]).add(seat_cls)
        # A departing Bus2 removes itself after its 4th passenger, a Bus3 after its 2nd, so the
        # seat count and the passengers it sends are both exactly that.
        b.add(cls, mindistance=0.3, speed=12, passengersseats=seats, newpassengerrequired=seats,
              **count_labels(b))


# ================================================================================ the town =====

def buy_zone(parent, name, at, kind_type, tag, fields, label=True, size=2.6):
    """A floor zone. What the player sees (floor mark, price label, fill ring) is the child "Look",
    so a buy point that must stay in place a while after its purchase can hide just that."""
    z = Obj(name, parent, at, tag=tag)
    trigger(z, (size, 2, size))
    look = z.child("Look")
    floor_mark(look, (size, size), BUY, "buypoint")
    if label:
        look.child("Price", (0, 1.2, 0)).add("WorldLabel", text=str(fields["purchaseAmount"]), size=1.2)
        look.child("Fill", (0, 0.05, 0)).add("FillImage")
        fields = dict(fields, fillimgcash=look.path + "/Fill")
    z.add(kind_type, **fields)
    return z


def floor_mark(o, size, color, kind):
    """A flat mark on the floor of a zone, drawn just above the ground and room floors."""
    visual(o.child("Mark", (0, 0.03, 0)), "plane", (size[0], 0.02, size[1]), color, kind)


def single(price, sr, unlocks, **extra):
    """Fields of a single-object buy point that was never paid into."""
    return dict(objecttounlock=unlocks, sr_number=sr, purchaseAmount=price, totalpurchaeseamount=price,
                spendamount=0, **extra)


def counter(parent, name, at, sign, queue_from):
    """A receipt counter at `at`, where the customers' path ends; the player serves from the
    service zone 2.7 units south of it, behind the desk, which nobody walks through. `sign` names
    it beside the desk, on the side away from the queue (`queue_from` is -1 for a queue arriving
    from the west, +1 from the east), so it never hides the heads of those waiting."""
    c = Obj(name, parent, at, tag="Counter")
    trigger(c, (1.2, 2, 1.2))
    desk = c.child("Desk", (0, 0.5, -1.1))
    solid(desk, (3, 1, 0.8))
    visual(desk, "box", (3, 1, 0.8), WOOD, "counter")
    holder = c.child("ReceiptTray", (0.8, 1.02, -1.1))
    zone = c.child("ServiceZone", (0, 0, -2.7), tag="Table_holder")
    trigger(zone, (2.6, 2, 1.8))
    floor_mark(zone, (2.6, 1.8), (0.95, 0.85, 0.3), "servicezone")
    # Last child, so the counter's own children keep their order.
    c.child("Sign", (-2.8 * queue_from, 1.4, -1.4)).add("WorldLabel", text=sign, size=1.4)
    c.add("Counter", receipt="@Receipt", tableholder=holder.path)
    return c


def path(parent, name, points):
    p = Obj(name, parent)
    p.add("SplinePath", points=[list(q) for q in points])
    return p


def marker(parent, name, at, **kw):
    return Obj(name, parent, at, **kw)


def wall(parent, name, center, size, color=WALL):
    w = Obj(name, parent, (center[0], size[1] / 2, center[2]))
    solid(w, size)
    visual(w, "box", size, color, "wall")
    return w


def road(parent, name, x0, x1, z, width=4):
    g = Obj(name, parent, ((x0 + x1) / 2, 0.01, z))
    visual(g, "plane", (abs(x1 - x0), 0.02, width), ROAD, "road")


def bus_line(town, line, origin, stop_xs, active_stops, gm_paths, sell_stop=None):
    """One bus line around `origin`: counter, passenger path, stops in bays north of it off a road,
    spawners. Returns the line root and its stops."""
    ox, oz = origin
    stop_cls = {1: "BusStops", 2: "BusStops2", 3: "BusStops3"}[line]
    spot_tag = {1: "Playerposatbusstop", 2: "Playerbusstop2", 3: "Playerbusstop3"}[line]
    root = Obj(f"Line{line}", town, active=(line == 1))
    # Buses come in on the road's south lane, pull into a lay-by beside their stop and park along
    # it, back up a little, pull out onto the north lane and leave east; one hand-over point for
    # the whole line lies on the north lane past the last stop. A bus reacts to any stop's
    # markers, so every stop's markers sit on the lay-by line, clear of both lanes.
    road_z, lane_in, lane_out, bay_z = oz + 30, oz + 28.5, oz + 31.5, oz + 25
    end_x = ox + max(stop_xs) + 11
    spawn_x = ox - 32 if line == 1 else ox - 16
    road(root, "Road", spawn_x, end_x + 2, road_z, width=6)
    trigger(Obj("HandOver", root, (end_x - 3, 0, lane_out), tag="Exit"), (2, 2, 2))
    # Counter: passengers come from the east along z = oz + 10 and queue on the path.
    counter(root, "TicketCounter", (ox, 0, oz + 10), "TICKETS", +1)
    if line == 1:
        # Line 1's first passengers start at 0.8 of the path, one a second, up to one per seat
        # (12 once every stop is upgraded): the path is long enough (69 units) that the queue
        # never reaches back to that point, where a new passenger would walk into the last one.
        qpts = [(ox + 28, 0, oz + 54), (ox + 28, 0, oz + 16), (ox + 24, 0, oz + 10), (ox, 0, oz + 10)]
    else:
        qpts = [(ox + 24, 0, oz + 10), (ox + 12, 0, oz + 10), (ox, 0, oz + 10)]
    cpath = path(root, "CounterPath", qpts)
    if line != 1:  # line 1 stands on the plaza
        visual(Obj("Paving", root, (ox + 6, 0.01, oz + 12)), "plane", (30, 0.02, 20), PAVING, "floor")
    stops = []
    for n, sx in enumerate(stop_xs):
        x = ox + sx
        s = Obj(f"Stop{n}", root, (x, 0, oz + 18), tag="Busstoppos", active=n in active_stops)
        trigger(s, (1, 2, 1))
        visual(s.child("Sign", (0.9, 1.2, 0.4)), "cylinder", (0.15, 2.4, 0.15), STOP, "stop")
        spot = s.child("PlayerSpot", (PAY_SPOT_SIDE, 0, 0), tag=spot_tag)
        trigger(spot, (2, 2, 2))
        floor_mark(spot, (2, 2), STOP, "playerspot")
        # The bus stops as its centre reaches x and keeps turning to face P2, down the lay-by.
        # A little south of the lay-by line, so that a bus pulling out passes north of it.
        dest = Obj("Parking", s, (x + 1.3, 0, bay_z - 0.3), tag="Destination")
        trigger(dest, (1, 2, 1))
        # Touched on the way in (harmless then), and once full while backing up towards P1:
        # far enough back that the way out to P3 clears "Parking".
        trigger(Obj("PullOut", s, (x - 5, 0, bay_z), tag="Backdestination"), (1, 2, 1))
        bay_edge = bay_z - 1.7  # the lay-by runs from here to the road's south edge
        road(s, "Bay", x - 10, x + 4.5, (bay_edge + road_z - 3) / 2, width=road_z - 3 - bay_edge)
        # P0 pulls over from the south lane once past the stop before's parked bus, P1 starts the
        # lay-by, P2 lies far down it; P3 and P4 lead out onto the north lane and along it past
        # the hand-over point. P5 is never headed for (a bus counts its points up to P4 only).
        route = [(x - 12, 0, lane_in), (x - 8, 0, bay_z), (x + 30, 0, bay_z),
                 (min(x + 9, end_x - 2), 0, lane_out), (end_x, 0, lane_out), (end_x + 2, 0, lane_out)]
        pts = [marker(s, f"P{i}", p).path for i, p in enumerate(route)]
        fields = dict(targetpoints=pts, busstopnumber=n)
        if line == 1:
            bp = s.child("BuyPoint", (2.5, 0, -3), tag="BuyPoint", active=False)
            trigger(bp, (2, 2, 2))
            floor_mark(bp, (2, 2), BUY, "buypoint")
            # Entry 2 repeats entry 1: a restart at the last stage then finds that stage's flag
            # and hides the buy point from the first frame.
            sr = 100 + 10 * n
            fields.update(sr_number=[sr, sr + 1, sr + 1], purchaseAmount=ECONOMY["stop_upgrade"],
                          animDuration=0.5, unlockobject=n + 1, buypoint=bp.path)
        s.add(stop_cls, **fields)
        stops.append(s)
        # The passengers' way from the counter to this stop (index = busstopnumber).
        pts = [(ox, 0, oz + 10), (ox, 0, oz + 12)]
        if sx != 0:
            pts += [(ox + sx * 0.5, 0, oz + 14), (x, 0, oz + 15.5)]
        pts.append((x, 0, oz + 18))
        gm_paths.append(path(root, f"StopPath{n}", pts).ref())
    if sell_stop:
        # Before the spawners: after a restart its restore shows the stop it sold before the bus
        # spawner counts the stops (start-up runs in scene order).
        sell_stop(root, stops)
    bus_pos = marker(root, "BusSpawnPos", (spawn_x, 0, lane_in), rot=(0, 90, 0))
    pawner = Obj("PassengerSpawner", root, active=False)
    ppos = marker(root, "PassengerSpawnPos", qpts[0], rot=(0, 180 if line == 1 else -90, 0))
    pawner_cls = {1: "PassengerPawner", 2: "PassengerPawner2", 3: "PassengerPawner3"}[line]
    pawner.add(pawner_cls, customerPrefab=[f"@Passenger{line}"], spawnPos=ppos.path, path=cpath.ref())
    spawner_cls = {1: "BusSpawner", 2: "Busspawner2", 3: "Busspawner3"}[line]
    Obj("BusSpawner", root).add(spawner_cls, customerPrefab=[f"@Bus{line}"], spawnPos=bus_pos.path,
                                passengerSpawner=pawner.path)
    return root, stops


def room_walls(room, open_side, floor_color=PAVING):
    """Three walls of a 24 x 24 room; the open side faces the way the player comes from."""
    cx, _, cz = room.world
    sides = {"north": ((cx, 0, cz + 12), (24.5, 2, 0.5)), "south": ((cx, 0, cz - 12), (24.5, 2, 0.5)),
             "west": ((cx - 12, 0, cz), (0.5, 2, 24.5)), "east": ((cx + 12, 0, cz), (0.5, 2, 24.5))}
    for side, (c, size) in sides.items():
        if side != open_side:
            wall(room, "Wall" + side.capitalize(), c, size)
    floor = Obj("Floor", room, (cx, 0.01, cz))
    visual(floor, "plane", (24, 0.02, 24), floor_color, "floor")


def exit_point(room, at):
    """The customers' exit: a marker inside an "ExitPoint" volume, so every way there crosses it."""
    v = Obj("ExitVolume", room, at, tag="ExitPoint")
    trigger(v, (3, 2, 3))
    floor_mark(v, (3, 3), (0.5, 0.5, 0.5), "exit")
    return marker(room, "Exit", at)


def game_table(room, name, at, game, chair_at, chair_tag, screen=False, active=True):
    t = Obj(name, room, at, tag=game, active=active)
    trigger(t, (1.6, 1, 1.2), center=(0, 0.5, 0), enabled=active)
    top = t.child("Top", (0, 0.5, 0))
    solid(top, (1.6, 1, 1.2))
    visual(top, "box", (1.6, 1, 1.2), (0.3, 0.3, 0.4), "table")
    chair = t.child("Chair", chair_at, tag=chair_tag)
    visual(chair.child("Seat", (0, 0.25, 0)), "box", (0.6, 0.5, 0.6), WOOD, "chair")
    fill = t.child("Fill", (0, 2.4, 0))
    fill.add("FillImage")
    t.add("Customertable2", orderedFoodName="None", chairTransform=chair.path, fillimg=fill.path)
    if screen:
        scr = t.child("Screen", (0, 1.6, 0.5))
        visual(scr, "box", (1.4, 0.9, 0.1), (0.1, 0.1, 0.1), "screen")
        pics = []
        for i, col in enumerate([(0.9, 0.3, 0.3), (0.3, 0.9, 0.3), (0.3, 0.3, 0.9)]):
            p = scr.child(f"Picture{i}", (0, 0, -0.06), active=False)
            visual(p, "plane", (1.3, 0.8, 0.01), col, "screen")
            pics.append(p.path)
        t.add("SpriteChange", gamingsprite=pics)
    return t


def game_room(town, buypoints):
    """Behind a Newworld_buypoint in `buypoints`; open from the start when that is None."""
    room = Obj("GameRoom", town, (-48, 0, 12), active=buypoints is None)
    room_walls(room, "east")
    X, Z = room.world[0], room.world[2]
    counter(room, "Counter", (X + 3, 0, Z + 9), "GAMES", -1)
    p = path(room, "QueuePath", [(X - 10, 0, Z + 9), (X - 3, 0, Z + 9), (X + 3, 0, Z + 9)])
    spawn = marker(room, "SpawnPos", (X - 10, 0, Z + 9), rot=(0, 90, 0))
    ex = exit_point(room, (X + 9, 0, Z - 9))
    game_table(room, "CarTable", (X - 6, 0, Z + 2), "CarGame", (0, 0, -1.2), "Cube0", screen=True)
    game_table(room, "DanceTable", (X, 0, Z + 2), "DancingGame", (1.3, 0, 0), "Cube-90")
    hit = game_table(room, "HitTable", (X - 6, 0, Z - 5), "HitGame", (-1.3, 0, 0), "Cube90", active=False)
    tab = game_table(room, "TableGameTable", (X, 0, Z - 5), "TableGame", (0, 0, -1.2), "Cube0", active=False)
    # The table buy points come before the spawner: after a restart they show the tables bought
    # before, and the spawner's first wave then counts them.
    for i, (t, price) in enumerate(zip([hit, tab], ECONOMY["game_tables"])):
        bx = t.world[0]
        buy_zone(room, f"TableBuyPoint{i}", (bx, 0, Z - 9.5), "Disscusion_buypoints", "Disscusion_buypoint",
                 single(price, 7 + i, t.path, animDuration=0.5))
    Obj("Spawner", room).add("CustomersSpawner2", customerPrefab=["@Gamer"], spawnPos=spawn.path,
                             exitTransform=ex.path, path=p.ref())
    if buypoints is not None:
        buy_zone(buypoints, "GameRoomBuyPoint", (X + 15, 0, Z), "Newworld_buypoint", "NewWorld_buypoint",
                 single(ECONOMY["game_room"], 6, room.path))


def lab_table(stage, name, at):
    t = Obj(name, stage, at)
    top = t.child("Top", (0, 0.45, 0))
    solid(top, (1.4, 0.9, 0.9))
    visual(top, "box", (1.4, 0.9, 0.9), (0.85, 0.85, 0.9), "table")
    # A workstation: a glowing screen facing the chair, its stand and a keyboard.
    visual(t.child("Monitor", (-0.15, 1.35, 0.3)), "box", (0.9, 0.55, 0.06), (0.12, 0.14, 0.2), "screen")
    visual(t.child("Glow", (-0.15, 1.35, 0.26)), "box", (0.8, 0.45, 0.01), (0.35, 0.75, 0.95), "screen")
    visual(t.child("Stand", (-0.15, 1.0, 0.32)), "box", (0.1, 0.2, 0.06), (0.2, 0.2, 0.25), "screen")
    visual(t.child("Keyboard", (-0.15, 0.92, -0.15)), "box", (0.6, 0.03, 0.2), (0.25, 0.25, 0.3), "screen")
    chair = t.child("Chair", (0, 0, -1.1))
    visual(chair.child("Seat", (0, 0.25, 0)), "box", (0.6, 0.5, 0.6), (0.2, 0.5, 0.6), "chair")
    holder = t.child("Holder", (0.35, 0.92, 0.1))
    hp = holder.child("Headphone", tag="HeadPhone")
    visual(hp, "box", (0.35, 0.3, 0.15), (0.15, 0.15, 0.2), "headphone")
    t.add("DigitalLab_table", chairTransform=chair.path, table_holder=holder.path)


def digital_lab(town, buypoints):
    """Behind a Newworld_buypoint in `buypoints`; open from the start when that is None."""
    room = Obj("DigitalLab", town, (-48, 0, -18), active=buypoints is None)
    room_walls(room, "east", LAB_FLOOR)
    X, Z = room.world[0], room.world[2]
    # The staged buy point comes before the spawner so that, after a restart, the stage it shows
    # is in place when the spawner counts the tables.
    expansion = Obj("Expansion", room)
    stages = Obj("Stages", room)
    # Each stage is a whole new row of tables at its own depth: a swap hides the old row (its
    # seated customers finish there) and shows a row where nobody sits, so no two customers ever
    # share a chair. Customers stand under Stages, which is never hidden.
    stage_objs = []
    for s in range(4):
        st = Obj(f"Stage{s}", stages, active=(s == 0))
        trigger(st, (0.5, 0.5, 0.5), center=(0, 0, 0), enabled=False)
        row_z = Z + 6 - 4 * s
        n = 2 + s
        xs = [X - 8 + i * 3.5 for i in range(n)]
        for i, x in enumerate(xs):
            lab_table(st, f"Table{i}", (x, 0, row_z))
        stage_objs.append(st.path)
    # One serial number for all four stages: the owed amount of the stage in progress is kept under
    # it, and a restart finds the flag of the stage paid off last, so it shows the right row.
    buy_zone(expansion, "StageBuyPoint", (X + 9, 0, Z + 4), "Buypoints", "Staged_buypoint",
             dict(objecttounlock=stage_objs, sr_number=[50, 50, 50, 50], purchaseAmount=ECONOMY["lab_stages"],
                  animDuration=0.5, unlockobject=10), label=False)
    spawn = marker(room, "SpawnPos", (X - 10, 0, Z + 10), rot=(0, 90, 0))
    ex = exit_point(room, (X + 9, 0, Z - 9.5))
    Obj("Spawner", room).add("DigitalLab_Spawner", customerPrefab="@Listener", spawnPos=spawn.path,
                             exitTransform=ex.path)
    supply = Obj("HeadphoneShelf", room, (X - 1, 0, Z + 11))
    board = supply.child("Board", (-1.75, 0.5, 0))
    solid(board, (4.5, 1, 0.6))
    visual(board, "box", (4.5, 1, 0.6), WOOD, "shelf")
    shelf = supply.child("Row", (0, 1.05, 0))
    supply.add("DigitalLab_counter", table_holder=shelf.path, headphone="@Headphone")
    if buypoints is not None:
        buy_zone(buypoints, "LabBuyPoint", (X + 15, 0, Z), "Newworld_buypoint", "NewWorld_buypoint",
                 single(ECONOMY["lab"], 9, room.path))


def discussion_room(town, buypoints):
    """Behind a Newworld_buypoint in `buypoints`; open from the start when that is None."""
    room = Obj("DiscussionRoom", town, (-18, 0, -40), active=buypoints is None)
    room_walls(room, "north")
    X, Z = room.world[0], room.world[2]
    counter(room, "Counter", (X - 1.5, 0, Z + 6), "TALKS", -1)
    p = path(room, "QueuePath", [(X - 10, 0, Z - 8), (X - 10, 0, Z + 6), (X - 1.5, 0, Z + 6)])
    spawn = marker(room, "SpawnPos", (X - 10, 0, Z - 8))
    ex = exit_point(room, (X + 9, 0, Z - 9))
    sofa = Obj("Sofa", room, (X + 3, 0, Z - 4))
    cushion = sofa.child("Cushion", (0, 0.3, 0))
    solid(cushion, (2, 0.6, 4))
    visual(cushion, "box", (2, 0.6, 4), (0.7, 0.25, 0.3), "sofa")
    sofa.add("Disscusion_Sofa")
    # Four seats: two pairs facing each other across the sofa.
    for i, (dx, dz, tag) in enumerate([(-1.6, 1, "Cube90"), (1.6, 1, "Cube-90"),
                                       (-1.6, -1, "Cube90"), (1.6, -1, "Cube-90")]):
        seat = Obj(f"Seat{i}", room, (X + 3 + dx, 0, Z - 4 + dz))
        chair = seat.child("Chair", tag=tag)
        visual(chair.child("Pad", (0, 0.2, 0)), "box", (0.7, 0.4, 0.7), (0.85, 0.5, 0.5), "chair")
        seat.add("Disscusion_table", chairTransform=chair.path)
    Obj("Spawner", room).add("Disscusion_spawner", customerPrefab="@Talker", spawnPos=spawn.path,
                             exitTransform=ex.path, path=p.ref())
    if buypoints is not None:
        buy_zone(buypoints, "DiscussionBuyPoint", (X, 0, Z + 15), "Newworld_buypoint", "NewWorld_buypoint",
                 single(ECONOMY["discussion_room"], 11, room.path))


def paperwork(town):
    pw = Obj("Paperwork", town)  # at the origin: the table places sheets at its markers' local points
    m = Obj("PaperMachine", pw, (-15, 0, -9))
    body = m.child("Body", (0, 0.8, 0))
    solid(body, (1.6, 1.6, 1.2))
    visual(body, "box", (1.6, 1.6, 1.2), (0.4, 0.45, 0.6), "machine")
    out = m.child("Output", (1.3, 0.3, 0))
    top = m.child("StockTop", (-0.2, 2.2, 0))
    visual(top, "box", (0.9, 0.05, 0.7), (0.3, 0.3, 0.35), "machine")
    visual(m.child("Panel", (0.81, 1.0, 0)), "box", (0.02, 0.5, 0.6), (0.1, 0.1, 0.1), "screen")
    visual(m.child("Lamp", (0, 1.75, 0.5)), "sphere", (0.2, 0.2, 0.2), (0.9, 0.2, 0.2), "lamp")
    for i in range(12):  # the stock: every child after the fifth
        visual(m.child(f"Stock{i}", (-0.2, 1.62 + 0.05 * i, 0)), "box", (0.8, 0.04, 0.6), (0.97, 0.97, 0.95),
               "sheet")
    m.add("Machine", machineholder=top.path, finalcouries="@Parcel", finalcouriesposition=out.path,
          newmaterial="paper_blue")
    t = Obj("WorkTable", pw, (-9, 0, -12))
    trigger(t, (3, 2, 3))
    top = t.child("Top", (0, 0.5, 0))
    solid(top, (2, 1, 1.2))
    visual(top, "box", (2, 1, 1.2), WOOD, "table")
    pile = Obj("Pile", pw, (-9.4, 1.02, -12))
    release = Obj("Release", pw, (-8.4, 1.02, -12))
    catcher = Obj("SheetTray", pw, (-8.4, 0, -14.2), tag="Table")
    trigger(catcher, (1.2, 2, 1))
    visual(catcher, "box", (1.2, 0.3, 1), (0.5, 0.5, 0.55), "tray")
    t.add("Table", prefabcargo="@Sheet", initial_paper="@LooseSheet", objectholder=pile.path,
          paperpos=release.path, cashYvalue=0.1)


def ambience(town):
    amb = Obj("Ambient", town)
    for i, (at, pose) in enumerate([((6, 0, -3), 3), ((7.5, 0, -3.5), 0), ((-3, 0, 20), 12)]):
        c = Obj(f"Poser{i}", amb, at, rot=(0, 180, 0))
        c.add("Animator").add("poses", pose=pose)
        character(c, [(0.75, 0.45, 0.55), (0.4, 0.6, 0.5), (0.7, 0.6, 0.35)][i], "ambient")
    for i, at in enumerate([(12, 0, -18), (-24, 0, -4)]):
        c = Obj(f"Sleeper{i}", amb, at)
        c.add("Animator").add("RagDoll")
        character(c, (0.6, 0.4, 0.3), "ambient")
        # A picnic mat: someone resting in the sun, not someone fallen over.
        visual(Obj(f"Mat{i}", amb, (at[0], 0.02, at[2])), "plane", (1.6, 0.02, 2.4), (0.85, 0.3, 0.3), "floor")


def start_area(town):
    """Ground, bounds, the player, the camera, the wallet label and the start-up components.
    Returns the player and the Gamemanager's object."""
    ground = Obj("Ground", town, (13, -0.5, -1))
    solid(ground, (166, 1, 126))
    # The grass reaches well past the fence (display only): the view ends in a hazy horizon, not
    # in the edge of the world.
    visual(ground, "box", (420, 1, 320), GRASS, "ground")
    # A fence just outside everything the game uses (x -63..89, z -56..58): the player cannot run
    # off into the empty field, and the grass beyond it keeps the edge of the world out of sight.
    bounds = Obj("Bounds", town)
    for name, c, size in [("North", (13, 0, 58), (152, 2, 0.6)), ("South", (13, 0, -56), (152, 2, 0.6)),
                          ("West", (-63, 0, 1), (0.6, 2, 114)), ("East", (89, 0, 1), (0.6, 2, 114))]:
        wall(bounds, name, c, size, FENCE)
    for name, at in [("PlanterA", (9, 0, -6)), ("PlanterB", (-5, 0, -20)), ("PlanterC", (22, 0, -12))]:
        p = Obj(name, bounds, (at[0], 0.5, at[2]))
        solid(p, (2, 1, 2))
        visual(p, "box", (2, 1, 2), (0.35, 0.6, 0.3), "planter")

    ui = Obj("UI", town)
    wallet = Obj("Wallet", ui).add("ScreenLabel", text="0")
    joy = Obj("Joystick", ui).add("Joystick")

    # Just behind line 1's service zone: the first thing to do (serve) is one step ahead.
    player = Obj("Player", town, (0, 0, 4), tag="Player")
    player.add("CharacterController", radius=0.4, height=1.8, center=[0, 0.9, 0])
    player.add("CapsuleCollider", isTrigger=True, radius=0.5, height=1.8, center=[0, 0.9, 0])
    player.add("Animator")
    player.add("PlayerController", joystick=joy.path, controller=".", anim=".", speed=7, gravity=20)
    player.add("Playermanager", animplayer=".", cashCollectAnimDuration=0.25)
    character(player, (0.2, 0.4, 0.9), "player", head=(0.95, 0.75, 0.6))
    player.child("Hands", (0, 1.0, 0.35))                   # child 0: left alone
    player.child("Stack", (0, 1.0, 0.45))                   # child 1: where carried sheets pile up

    # High and far enough that the counter, its queue and the stops fit on an upright phone; tilted
    # a little above the player (52 degrees down to it, 46 the view), so more of the town ahead shows.
    cam = Obj("MainCamera", town, (0, 22, -13), tag="MainCamera", rot=(46, 0, 0))
    # Upright phones: a room (24 units) and its walls fit across; the view aims a little ahead of the
    # player and leads where it walks.
    cam.add("Camera", fieldOfView=50, uprightWidth=27, uprightAhead=3, lead=2.5, leadSmoothness=0.8)
    cam.add("CameraFollow", distance=17, height=22, smoothness=0.25, camTarget=player.path)

    systems = Obj("Systems", town)
    gm = Obj("Gamemanager", systems)
    Obj("Startup", systems).add("MyScript")
    # The front ends' arrow to the next step stops once a newcomer has bought this many things.
    Obj("Guide", systems).add("GuideSettings", hideAfterPurchases=4)
    audio = Obj("Audio", systems).add("AudioSource")
    audio.add("Audiomanager", audioclips=["tick", "coin", "receipt", "bushorn", "unlock"], source=".")
    # Paving under the start area: the counter, its queue and the stops, where the player begins.
    plaza = Obj("Plaza", town, (2, 0.01, 7))
    visual(plaza, "plane", (40, 0.02, 28), PAVING, "floor")
    return player, gm, wallet


def build(variant="town"):
    """"town": everything; "demo": bus line 1 and its counter only; "rooms": the three rooms and the
    paperwork corner, open from the start."""
    templates.clear()
    money_templates()
    small_templates()
    customer_templates()
    bus_templates()
    town = Obj("Town")
    player, gm, wallet = start_area(town)
    paths = {1: [], 2: [], 3: []}
    if variant in ("town", "demo"):
        # The town opens with one stop: its two passengers are served and pay within the first
        # twenty seconds, and the second stop is the first thing to buy. The demo keeps two.
        opening_stops = {0} if variant == "town" else {0, 1}

        def sell_stops(root, stops):
            if 1 not in opening_stops:
                buy_zone(root, "SecondStopBuyPoint", (0, 0, 17), "Simple_Buypoints", "Simplelab_buypoint",
                         single(ECONOMY["line1_second_stop"], 12, stops[1].path))
            buy_zone(root, "ThirdStopBuyPoint", (14, 0, 17), "Simple_Buypoints", "Simplelab_buypoint",
                     single(ECONOMY["line1_third_stop"], 1, stops[2].path))
        line1, _ = bus_line(town, 1, (0, 0), [-14, 0, 14], opening_stops, paths[1], sell_stops)
    buypoints = None
    if variant == "town":
        buypoints = Obj("AreaBuyPoints", town)
        # Stays in place (only its look hidden) while it sends the line's first four passengers.
        line2, _ = bus_line(town, 2, (60, 0), [0, 14], {0}, paths[2], lambda root, stops: buy_zone(
            root, "SecondStopBuyPoint", (74, 0, 17), "Simple_Buypoints2", "Simplelab_buypoint2",
            single(ECONOMY["line2_second_stop"], 3, stops[1].path, newpassengerrequired=4,
                   Buypointobjects=f"{root.path}/SecondStopBuyPoint/Look")))
        line3, _ = bus_line(town, 3, (60, -60), [0, 14], {0}, paths[3], lambda root, stops: buy_zone(
            root, "SecondStopBuyPoint", (74, 0, -43), "Simple_Buypoints3", "Simplelab_buypoints3",
            single(ECONOMY["line3_second_stop"], 5, stops[1].path)))
        buy_zone(buypoints, "Line2BuyPoint", (32, 0, 2), "Newworld_buypoint", "NewWorld_buypoint",
                 single(ECONOMY["line2_area"], 2, line2.path))
        buy_zone(buypoints, "Line3BuyPoint", (32, 0, -22), "Newworld_buypoint", "NewWorld_buypoint",
                 single(ECONOMY["line3_area"], 4, line3.path))
    gm.add("Gamemanager", total_dollar=wallet.path, paths=paths[1], paths2=paths[2], paths3=paths[3])
    if variant in ("town", "rooms"):
        game_room(town, buypoints)
        digital_lab(town, buypoints)
        discussion_room(town, buypoints)
        paperwork(town)
    if variant == "town":
        ambience(town)
    return [town]


def crowd():
    """The town with every area open and ten times the rooms: nine more copies of the game room,
    the lab and the discussion room (their tables, seats, counters and queues), each group on
    its own ground west of the town. For the crowd benchmark (bench/crowd_bench.cpp)."""
    roots = build("town")
    town = roots[0]

    def open_all(o):
        o.active = True if o.name in ("Line2", "Line3", "GameRoom", "DigitalLab", "DiscussionRoom") else o.active
        for c in o.children:
            open_all(c)
    open_all(town)
    copy = 0
    for row in range(3):
        for col in range(3):
            copy += 1
            group = Obj(f"Crowd{copy}", town)
            game_room(group, None)
            digital_lab(group, None)
            discussion_room(group, None)
            ground = Obj("Ground", group, (-33, -0.5, -14))
            solid(ground, (64, 1, 84))
            # Built at the rooms' own places, then the whole group moves west and north or south.
            group.local = (-100 - 90 * col, 0, -100 + 100 * row)
    return roots


SCENES = {
    "town.json": ("town", "The whole town. Generated by tools/town/make_town.py; edit that, not this."),
    "demo.json": ("demo", "Bus line 1 with its counter and stops only. Generated by tools/town/make_town.py."),
    "rooms.json": ("rooms", "The three rooms and the paperwork corner, open from the start. "
                            "Generated by tools/town/make_town.py."),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 1 and sys.argv[1] == "--crowd":
        out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "bench", "crowd.json")
        write(out, crowd(), templates, "The crowd town: every area open, ten times the rooms. Generated by "
              "tools/town/make_town.py --crowd; edit that, not this.")
        return
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "scenes")
    for file, (variant, comment) in SCENES.items():
        roots = build(variant)
        write(os.path.join(out_dir, file), roots, templates, comment)


if __name__ == "__main__":
    main()
