"""Small builder for Ticket Town scene files: objects with world-position bookkeeping,
components as plain dicts, references as scene paths. Output is deterministic."""

import json


def r(v):
    """Rounds away float noise so the generated file stays stable and readable."""
    if isinstance(v, float):
        v = round(v, 4)
        return int(v) if v == int(v) else v
    if isinstance(v, (list, tuple)):
        return [r(x) for x in v]
    if isinstance(v, dict):
        return {k: r(x) for k, x in v.items()}
    return v


class Obj:
    def __init__(self, name, parent=None, at=(0, 0, 0), tag=None, active=True, rot=None,
                 scale=None, local=False, template=False):
        self.name = name
        self.parent = parent
        self.tag = tag
        self.active = active
        self.rot = rot
        self.scale = scale
        self.children = []
        self.components = []
        self.template = template or (parent is not None and parent.template)
        base = parent.world if parent else (0, 0, 0)
        if local:
            self.local = tuple(at)
        else:
            # Parents are never rotated or scaled, so local = world - parent's world.
            self.local = tuple(a - b for a, b in zip(at, base))
        self.world = tuple(a + b for a, b in zip(self.local, base))
        if parent:
            assert all(c.name != name for c in parent.children), f"duplicate {name} in {parent.path}"
            parent.children.append(self)

    @property
    def path(self):
        if self.parent is None:
            return ("@" if self.template else "/") + self.name
        return self.parent.path + "/" + self.name

    def child(self, name, at=(0, 0, 0), **kw):
        """A child placed at a local offset."""
        return Obj(name, self, at, local=True, **kw)

    def add(self, type_, **fields):
        self.components.append({"type": type_, **fields})
        return self

    def ref(self, comp=None):
        return self.path + ("#" + comp if comp else "")

    def json(self):
        j = {"name": self.name}
        if self.tag:
            j["tag"] = self.tag
        if not self.active:
            j["active"] = False
        if any(self.local):
            j["position"] = r(list(self.local))
        if self.rot:
            j["rotation"] = r(list(self.rot))
        if self.scale:
            j["scale"] = r(list(self.scale))
        if self.components:
            j["components"] = [r(c) for c in self.components]
        if self.children:
            j["children"] = [c.json() for c in self.children]
        return j


def visual(o, shape, size, color, kind="", head=None):
    f = {"shape": shape, "size": list(size), "color": list(color)}
    if head:
        f["headColor"] = list(head)
    if kind:
        f["kind"] = kind
    o.add("Visual", **f)
    return o


def trigger(o, size, center=(0, 1, 0), enabled=True):
    f = {"isTrigger": True, "size": list(size), "center": list(center)}
    if not enabled:
        f["enabled"] = False
    o.add("BoxCollider", **f)
    return o


def solid(o, size, center=(0, 0, 0)):
    o.add("BoxCollider", size=list(size), center=list(center))
    return o


def write(path, roots, templates, comment):
    doc = {"comment": comment,
           "templates": [t.json() for t in templates],
           "objects": [o.json() for o in roots]}
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
