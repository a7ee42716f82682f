#!/usr/bin/env python3
"""Generate core/regions/RegionTables.cpp from data/regions/.

Usage: tools/regions/gen_region_tables.py [--check]

Reads the 2006 division list and the telephone-prefix list, applies the
naming rules of each table and the fixed rows of given_rows.py, and writes the
constant tables compiled into the client. With --check nothing is written; the
script fails when the committed file differs from what it would generate.
Only the Python 3 standard library is used.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # the tests run --check inside the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import given_rows as G  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(ROOT, "data", "regions")
OUT = os.path.join(ROOT, "core", "regions", "RegionTables.cpp")

# Ethnic-group names that autonomous counties and banners carry after their
# place name ("肃南裕固族自治县" -> "肃南"). Longest first, so that "土家族" is
# tried before "土族".
ETHNIC = sorted([
    "蒙古", "回", "藏", "维吾尔", "苗", "彝", "壮", "布依", "朝鲜", "满", "侗",
    "瑶", "白", "土家", "哈尼", "哈萨克", "傣", "黎", "傈僳", "佤", "畲", "高山",
    "拉祜", "水", "东乡", "纳西", "景颇", "柯尔克孜", "土", "达斡尔", "仫佬",
    "羌", "布朗", "撒拉", "毛南", "仡佬", "锡伯", "阿昌", "普米", "塔吉克", "怒",
    "乌孜别克", "俄罗斯", "鄂温克", "德昂", "保安", "裕固", "京", "塔塔尔",
    "独龙", "鄂伦春", "赫哲", "门巴", "珞巴", "基诺", "各",
], key=len, reverse=True)


def fail(msg):
    sys.exit("gen_region_tables: " + msg)


def read_tsv(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return rows[1:]


def gbk_key(text):
    return text.encode("gbk")


class Divisions:
    def __init__(self):
        self.name = {}
        self.order = []
        for code, name in read_tsv("divisions-2006.tsv"):
            self.name[code] = name
            self.order.append(code)
        self.phone = {}
        for code, name, prefix in read_tsv("phone-prefixes-2006.tsv"):
            if self.name.get(code) != name:
                fail("prefix row %s %s does not match the division list" % (code, name))
            self.phone[code] = prefix

    @staticmethod
    def is_province(code):
        return code.endswith("0000")

    @staticmethod
    def is_prefecture(code):
        return code.endswith("00") and not code.endswith("0000")

    def province_code(self, written):
        """Division code of a province written as a picker writes it."""
        for code in self.order:
            if self.is_province(code) and self.name[code].startswith(written.rstrip("省")):
                return code
        fail("unknown province " + written)

    def units_under(self, code):
        """County-level units of a prefecture or municipality, in code order."""
        if not hasattr(self, "_units"):
            self._units = {}
            for c in self.order:
                if not c.endswith("00"):
                    self._units.setdefault(c[:2], []).append(c)
                    self._units.setdefault(c[:4], []).append(c)
        key = code[:2] if self.is_province(code) else code[:4]
        return list(self._units.get(key, []))

    def find_city(self, province, short):
        """Division code of a city given by its short name under a province."""
        stem = short[:-1] if short.endswith("盟") and len(short) > 2 else short
        pcode = self.province_code(province)
        in_province = [c for c in self.order if c[:2] == pcode[:2] and c != pcode]
        for want_prefecture in (True, False):
            hits = [c for c in in_province
                    if self.is_prefecture(c) == want_prefecture and self.name[c].startswith(stem)]
            if len(hits) > 1:
                fail("ambiguous city %s/%s: %s" % (province, short, hits))
            if hits:
                return hits[0]
        fail("city %s/%s not in the division list" % (province, short))


def autonomous_short(name):
    """"肃南裕固族自治县" -> "肃南"; None when the name is no autonomous county."""
    for suffix in ("自治县", "自治旗"):
        if name.endswith(suffix):
            rest = name[: -len(suffix)]
            break
    else:
        return None
    stripped = True
    while stripped:
        stripped = False
        for e in ETHNIC:
            for form in (e + "族", e):
                if len(form) > 1 and rest.endswith(form) and len(rest) > len(form):
                    rest = rest[: -len(form)]
                    stripped = True
                    break
            if stripped:
                break
    if rest.endswith("族"):  # the whole name was the group ("鄂伦春自治旗")
        rest = rest[:-1]
    for e in ETHNIC:
        if rest.endswith(e + "族") and len(rest) > len(e) + 1:
            rest = rest[: -len(e) - 1]
    return rest


def publish_county_name(name):
    """County names keep their suffix, except autonomous ones ("肃南")."""
    short = autonomous_short(name)
    return short if short is not None else name


def short_county_name(name):
    """County name without "县", "区", "市" for the search dialog."""
    short = autonomous_short(name)
    if short is not None:
        return short
    if name.endswith("新区") and len(name) > 3:
        return name[:-2]
    if name[-1] in "县区市" and len(name) > 2:
        return name[:-1]
    return name


def parse_city_list(text):
    return text.split("、")


def build_publish(div):
    """Publish region table: rows, and each city's division code."""
    rows = []
    city_code = {}
    county_rows = []
    for province, cities in G.PUBLISH_CITIES:
        for city in parse_city_list(cities):
            rows.append((province, city))
    no_counties = set(G.CITIES_WITHOUT_COUNTIES)
    for province, cities in G.PUBLISH_CITIES:
        if province in G.MUNICIPALITIES:
            full = cities
            code = div.province_code(province)
            block = [full] + [publish_county_name(div.name[c]) for c in div.units_under(code)]
            block.append(G.MUNICIPALITY_TAIL)
            city_code[full] = code
            county_rows.append((full, apply_block_rules(full, block)))
            continue
        for city in parse_city_list(cities):
            code = div.find_city(province, city)
            city_code[city] = code
            if city in no_counties:
                continue
            block = []
            if div.name[code].endswith("市"):
                block.append(div.name[code])
            if div.is_prefecture(code):
                block += [publish_county_name(div.name[c]) for c in div.units_under(code)]
            county_rows.append((city, apply_block_rules(city, block)))
    for parent, block in county_rows:
        rows += [(parent, child) for child in block]
    return rows, city_code


def apply_block_rules(parent, block):
    if parent in G.COUNTY_BLOCKS_IN_FULL:
        given = G.COUNTY_BLOCKS_IN_FULL[parent]
        missing = [n for n in block if n not in given]
        if missing:
            fail("given block of %s drops %s" % (parent, missing))
        return list(given)
    lead = G.COUNTY_BLOCK_LEADS.get(parent)
    if not lead:
        return block
    for n in lead:
        if n not in block:
            fail("lead %s of %s is not one of its units" % (n, parent))
    return lead + [n for n in block if n not in lead]


def city_table_relation(div):
    """Province (publish form) -> cities of the four city tables."""
    cities = {p: parse_city_list(c) for p, c in G.PUBLISH_CITIES}
    province, child = G.ROW_MISSING_FROM_PHRASE_COPY
    cities[province] = [c for c in cities[province] if c != child]
    for province, extra in G.CITY_TABLE_EXTRA:
        div.find_city(province, extra)  # must exist
        lst = cities[province]
        pos = next((i for i in range(1, len(lst)) if gbk_key(lst[i]) > gbk_key(extra)), len(lst))
        lst.insert(pos, extra)
    for p in cities:
        cities[p] = [G.CITY_TABLE_RENAMES.get(c, c) for c in cities[p]]
    return cities


def stored_order(province, lst):
    lead = G.STORED_ORDER_LEADS.get(province)
    if not lead:
        return lst
    return lead + [c for c in lst if c not in lead]


def publish_form(written):
    """Publish-list spelling of a province written in any picker's form."""
    for p in G.PUBLISH_PROVINCES:
        if p == written or p.rstrip("省") == written or p + "市" == written:
            return p
    fail("province %s has no publish form" % written)


def build_city_tables(div):
    rel = city_table_relation(div)

    def table(order, muni_child, stored):
        rows = []
        for written in order:
            if written == "全国":
                continue
            p = publish_form(written)
            if p in G.MUNICIPALITIES:
                rows.append((written, muni_child(p)))
                continue
            lst = stored_order(p, rel[p]) if stored else rel[p]
            rows += [(written, c) for c in lst]
        return rows

    return {
        "CityShort": table(G.MAIN_TREE_PROVINCES, lambda m: m, True),
        "CityMunicipalityFull": table(G.MULTI_AREA_PROVINCES, lambda m: m + "市", True),
        "CitySearch": table(G.ROUTE_SEARCH_PROVINCES, lambda m: m + "市", False),
        "CityRegistration": table(G.REGISTRATION_PROVINCES, lambda m: m, False),
    }, rel


def build_short_county(div, publish_rows, rel):
    children = {}
    for parent, child in publish_rows:
        children.setdefault(parent, []).append(child)
    rows = []
    for written in G.SEARCH_PROVINCES:
        p = publish_form(written)
        if p in G.MUNICIPALITIES:
            cities = [p]
            county_parent = {p: p + "市"}
        else:
            cities = rel[p]
            renamed = {v: k for k, v in G.CITY_TABLE_RENAMES.items()}
            county_parent = {c: renamed.get(c, c) for c in cities}
        rows += [(written, c) for c in cities]
        for c in cities:
            source = county_parent[c]
            if source in children:
                names = children[source]
                own = div.name[div.find_city(p, source)] if p not in G.MUNICIPALITIES else source
            else:  # a city the publish table does not carry
                code = div.find_city(p, c)
                names = [div.name[x] for x in div.units_under(code)]
                own = div.name[code]
            seen = []
            for n in names:
                if n == own or n == G.MUNICIPALITY_TAIL:
                    continue
                # A city's districts are the city itself to a searcher, and
                # their bare names ("市中", "城", "郊") would only add noise;
                # the municipalities' districts are their counties and stay.
                if p not in G.MUNICIPALITIES and n.endswith("区"):
                    continue
                s = short_county_name(n)
                if s not in seen:
                    seen.append(s)
            rows += [(c, s) for s in seen]
    return rows


def build_area_codes(div):
    rows = list(G.AREA_CODE_HEAD)
    for place, code in G.AREA_CODE_HEAD + G.AREA_CODE_CHONGQING[:1]:
        pcode = div.province_code(place[:-1])
        codes = {div.phone[c] for c in div.units_under(pcode)}
        if codes != {code}:
            fail("area code of %s: data says %s" % (place, sorted(codes)))
    extra = set(G.AREA_CODE_EXTRA_CITIES)
    for province in G.AREA_CODE_REGION_ORDER:
        pcode = div.province_code(province)
        for code in div.order:
            if code[:2] != pcode[:2] or not div.is_prefecture(code):
                continue
            name = div.name[code]
            if name.endswith(("市", "地区", "盟")):
                rows.append((G.AREA_CODE_RENAMES.get(name, name), div.phone[code]))
            for unit in div.units_under(code):
                uname = div.name[unit]
                if not uname.endswith("市"):
                    continue
                if uname in extra or div.phone[unit] != div.phone[code]:
                    rows.append((uname, div.phone[unit]))
                    extra.discard(uname)
    if extra:
        fail("extra area-code cities not found: %s" % sorted(extra))
    rows += G.AREA_CODE_CHONGQING + G.AREA_CODE_TAIL
    return rows


def first_code(rows, query):
    for place, code in rows:
        if query in place:
            return place
    return None


def check(tables):
    # A parent's rows must stand together: two places written alike (two
    # cities with one short name) would otherwise merge their children.
    for name, rows in tables.items():
        if name == "AreaCode":
            continue
        closed = set()
        previous = None
        for parent, _ in rows:
            if parent != previous:
                if parent in closed:
                    fail("%s: rows of %s are split; is the name used twice?" % (name, parent))
                if previous is not None:
                    closed.add(previous)
                previous = parent
    area = tables["AreaCode"]
    # Every city a picker can show must find its own row in the area-code
    # table, or none at all; never another place's row.
    for name in ("Publish", "CityShort", "CitySearch", "CityRegistration"):
        for _, city in tables[name]:
            hit = first_code(area, city)
            if hit is not None and not hit.startswith(city):
                fail("area code of %s would come from %s" % (city, hit))


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit(tables, lists):
    out = []
    out.append("// Generated by tools/regions/gen_region_tables.py from data/regions/")
    out.append("// (divisions-2006.tsv, phone-prefixes-2006.tsv) and tools/regions/given_rows.py.")
    out.append("// Do not edit by hand: change the data or the generator and run it again.")
    out.append("#include \"core/regions/RegionTables.h\"")
    out.append("")
    out.append("namespace tarvo::regiondata {")
    out.append("namespace {")
    out.append("")
    for name, rows in tables.items():
        out.append("// %d rows" % len(rows))
        out.append("constexpr RegionPair k%s[] = {" % name)
        for a, b in rows:
            out.append("    {%s, %s}," % (cpp_string(a), cpp_string(b)))
        out.append("};")
        out.append("")
    for name, items in lists.items():
        out.append("constexpr std::string_view k%sProvinces[] = {" % name)
        for i in range(0, len(items), 8):
            out.append("    " + " ".join(cpp_string(x) + "," for x in items[i:i + 8]))
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const RegionPair> GeneratedTable(RegionTableId id) {")
    out.append("    switch (id) {")
    for name in tables:
        out.append("    case RegionTableId::%s: return k%s;" % (name, name))
    out.append("    default: break;")
    out.append("    }")
    out.append("    return {};")
    out.append("}")
    out.append("")
    out.append("std::span<const std::string_view> GeneratedProvinceList(ProvinceListId id) {")
    out.append("    switch (id) {")
    for name in lists:
        out.append("    case ProvinceListId::%s: return k%sProvinces;" % (name, name))
    out.append("    default: break;")
    out.append("    }")
    out.append("    return {};")
    out.append("}")
    out.append("")
    out.append("}  // namespace tarvo::regiondata")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true",
                    help="compare with the committed file instead of writing it")
    ap.add_argument("--summary", action="store_true", help="print the row counts")
    args = ap.parse_args()

    div = Divisions()
    publish, city_codes = build_publish(div)
    phrase_copy = [r for r in publish if r != G.ROW_MISSING_FROM_PHRASE_COPY]
    if len(phrase_copy) != len(publish) - 1:
        fail("the phrase-dialog copy must lack exactly one row")
    city_tables, rel = build_city_tables(div)
    # The phrase dialog's copy is derived at run time from the publish table.
    tables = {"Publish": publish}
    tables.update(city_tables)
    tables["ShortCounty"] = build_short_county(div, publish, rel)
    tables["AreaCode"] = build_area_codes(div)
    check(tables)

    lists = {
        "Publish": G.PUBLISH_PROVINCES,
        "MainTree": G.MAIN_TREE_PROVINCES,
        "MultiArea": G.MULTI_AREA_PROVINCES,
        "Search": G.SEARCH_PROVINCES,
        "RouteSearch": G.ROUTE_SEARCH_PROVINCES,
        "Registration": G.REGISTRATION_PROVINCES,
    }
    text = emit(tables, lists)
    if args.summary:
        counts = [(name, len(rows)) for name, rows in tables.items()]
        counts.insert(1, ("PublishPhraseDialog", len(phrase_copy)))
        for name, n in counts:
            print("%-22s %5d rows" % (name, n))
        provinces = sum(1 for p, _ in publish if p in G.PUBLISH_PROVINCES)
        print("%-22s %5d province->city, %d city->county" % ("", provinces, len(publish) - provinces))
    if args.check:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != text:
                fail(OUT + " is out of date; run the generator")
        return
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
