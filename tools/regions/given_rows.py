"""Rows and lists of the region catalogue that are fixed by their users.

The division and telephone-prefix files under data/regions/ give the facts;
this module gives what they cannot: the written forms and orders the pickers
show, and the few rows that must read exactly as the client has always shown
them (old names, hand-made blocks). gen_region_tables.py combines the two.
"""

# Top-level lists of every picker, in display order.
PUBLISH_PROVINCES = [
    "北京", "天津", "上海", "重庆", "湖北省", "江西省", "山东省", "河南省",
    "江苏省", "广东省", "浙江省", "福建省", "湖南省", "辽宁省", "吉林省",
    "云南省", "四川省", "安徽省", "黑龙江", "河北省", "陕西省", "海南省",
    "山西省", "内蒙古", "广西", "贵州省", "宁夏", "青海省", "新疆", "西藏",
    "甘肃省",
]

MAIN_TREE_PROVINCES = [
    "北京", "天津", "上海", "重庆", "湖北", "山东", "江西", "河北", "江苏",
    "广东", "浙江", "福建", "湖南", "辽宁", "吉林", "云南", "四川", "安徽",
    "黑龙江", "陕西", "海南", "河南", "山西", "内蒙古", "广西", "贵州",
    "宁夏", "青海", "新疆", "西藏", "甘肃",
]

MULTI_AREA_PROVINCES = [
    "北京", "天津", "上海", "重庆", "湖北", "江西", "山东", "河北", "江苏",
    "广东", "浙江", "福建", "湖南", "辽宁", "吉林", "云南", "四川", "安徽",
    "黑龙江", "陕西", "海南", "河南", "山西", "内蒙古", "广西", "贵州",
    "宁夏", "青海", "新疆", "西藏", "甘肃",
]

SEARCH_PROVINCES = [
    "北京市", "天津市", "上海市", "重庆市", "山东省", "河北省", "江苏省",
    "广东省", "浙江省", "福建省", "湖南省", "湖北省", "辽宁省", "吉林省",
    "云南省", "四川省", "安徽省", "江西省", "黑龙江", "陕西省", "海南省",
    "河南省", "山西省", "内蒙古", "广西", "贵州省", "宁夏", "青海省", "新疆",
    "西藏", "甘肃省",
]

ROUTE_SEARCH_PROVINCES = [
    "全国", "北京", "天津", "上海", "重庆", "湖北省", "江西省", "山东省",
    "河南省", "河北省", "江苏省", "广东省", "浙江省", "福建省", "湖南省",
    "辽宁省", "吉林省", "云南省", "四川省", "安徽省", "黑龙江", "陕西省",
    "海南省", "山西省", "内蒙古", "广西", "贵州省", "宁夏", "青海省", "新疆",
    "西藏", "甘肃省",
]

# Registration keeps its own first eight entries; the rest follow the
# publish list's order.
REGISTRATION_LEAD = [
    "北京", "天津", "上海", "重庆", "山东省", "黑龙江", "河南省", "河北省",
]
REGISTRATION_PROVINCES = REGISTRATION_LEAD + [
    p for p in PUBLISH_PROVINCES if p not in REGISTRATION_LEAD]

MUNICIPALITIES = ["北京", "天津", "上海", "重庆"]

# Province -> prefecture-level cities of the publish pickers, short names, in
# display order (capital first). Written in the names of their era
# (襄樊, 思茅, 巢湖, the leagues of 内蒙古 with "盟"); 康保 is listed under
# 河北省 although it is a county.
PUBLISH_CITIES = [
    ("北京", "北京市"),
    ("天津", "天津市"),
    ("上海", "上海市"),
    ("重庆", "重庆市"),
    ("山东省", "济南、青岛、济宁、枣庄、菏泽、泰安、莱芜、临沂、滨州、德州、东营、聊城、日照、威海、潍坊、烟台、淄博"),
    ("广东省", "广州、潮州、东莞、佛山、河源、惠州、江门、揭阳、茂名、梅州、清远、汕头、汕尾、韶关、深圳、阳江、云浮、湛江、肇庆、中山、珠海"),
    ("江苏省", "南京、连云港、常州、淮安、南通、苏州、宿迁、泰州、无锡、徐州、盐城、扬州、镇江"),
    ("浙江省", "杭州、湖州、嘉兴、金华、丽水、宁波、绍兴、台州、温州、舟山、衢州"),
    ("福建省", "福州、龙岩、南平、宁德、莆田、泉州、三明、厦门、漳州"),
    ("湖南省", "长沙、常德、郴州、衡阳、怀化、娄底、邵阳、湘潭、湘西、益阳、永州、岳阳、张家界、株洲"),
    ("湖北省", "武汉、宜昌、鄂州、恩施、黄冈、黄石、荆门、荆州、潜江、神农架、十堰、随州、天门、仙桃、咸宁、襄樊、孝感"),
    ("辽宁省", "沈阳、鞍山、本溪、朝阳、大连、丹东、抚顺、阜新、葫芦岛、锦州、辽阳、盘锦、铁岭、营口"),
    ("吉林省", "长春、白城、白山、吉林、辽源、四平、松原、通化、延边"),
    ("云南省", "昆明、保山、楚雄、大理、德宏、迪庆、红河、丽江、临沧、怒江、曲靖、思茅、文山、西双版纳、玉溪、昭通"),
    ("四川省", "成都、阿坝、巴中、达州、德阳、甘孜、广安、广元、乐山、凉山、眉山、绵阳、南充、内江、攀枝花、遂宁、雅安、宜宾、资阳、自贡、泸州"),
    ("安徽省", "合肥、安庆、蚌埠、巢湖、池州、亳州、滁州、阜阳、淮北、淮南、黄山、六安、马鞍山、宿州、铜陵、芜湖、宣城"),
    ("江西省", "南昌、宜春、抚州、赣州、吉安、景德镇、九江、萍乡、上饶、新余、鹰潭"),
    ("黑龙江", "哈尔滨、大庆、大兴安岭、鹤岗、黑河、鸡西、佳木斯、牡丹江、七台河、齐齐哈尔、双鸭山、绥化、伊春"),
    ("河北省", "石家庄、保定、沧州、承德、邯郸、衡水、廊坊、秦皇岛、唐山、邢台、张家口、康保"),
    ("陕西省", "西安、安康、宝鸡、汉中、商洛、铜川、渭南、咸阳、延安、榆林"),
    ("海南省", "海口、白沙、保亭、昌江、澄迈、定安、东方、乐东、陵水、琼海、琼中、三亚、屯昌、万宁、文昌、五指山、儋州"),
    ("河南省", "郑州、安阳、鹤壁、济源、焦作、开封、洛阳、南阳、平顶山、三门峡、商丘、新乡、信阳、许昌、周口、驻马店、漯河、濮阳"),
    ("山西省", "太原、长治、大同、晋城、晋中、临汾、吕梁、朔州、忻州、阳泉、运城"),
    ("内蒙古", "呼和浩特、阿拉善盟、巴彦淖尔盟、包头、赤峰、鄂尔多斯、呼伦贝尔、通辽、乌海、乌兰察布盟、锡林郭勒盟、兴安盟"),
    ("广西", "南宁、百色、北海、崇左、防城港、桂林、贵港、河池、贺州、来宾、柳州、钦州、梧州、玉林"),
    ("贵州省", "贵阳、安顺、毕节、六盘水、黔东南、黔南、黔西南、铜仁、遵义"),
    ("宁夏", "银川、固原、石嘴山、吴忠"),
    ("青海省", "西宁、果洛、海北、海东、海南、海西、黄南、玉树"),
    ("新疆", "乌鲁木齐、阿克苏、阿拉尔、巴音郭楞、博尔塔拉、昌吉、哈密、和田、喀什、克拉玛依、克孜勒苏、石河子、图木舒克、吐鲁番、五家渠、伊犁"),
    ("西藏", "拉萨、阿里、昌都、林芝、那曲、日喀则、山南"),
    ("甘肃省", "兰州、白银、定西、甘南、嘉峪关、金昌、酒泉、临夏、陇南、平凉、庆阳、天水、武威、张掖"),
]

# Cities of the publish table without county rows: a county lookup on them
# yields nothing (most are county-level units themselves; 海口 and 鄂州 are
# listed without their districts).
CITIES_WITHOUT_COUNTIES = [
    "鄂州", "潜江", "神农架", "天门", "仙桃", "康保", "海口", "白沙", "保亭",
    "昌江", "澄迈", "定安", "东方", "乐东", "陵水", "琼海", "琼中", "三亚",
    "屯昌", "万宁", "文昌", "五指山", "儋州", "阿拉尔", "石河子", "图木舒克",
    "五家渠",
]

# Row that the phrase-keyboard publish dialog's copy of the table lacks.
ROW_MISSING_FROM_PHRASE_COPY = ("河北省", "康保")

# Every municipality's district block ends with this catch-all entry.
MUNICIPALITY_TAIL = "市区"

# County blocks whose first rows are fixed; the remaining units follow in
# division-code order. A block given here in full replaces the generated one.
COUNTY_BLOCK_LEADS = {
    "北京市": ["北京市", "朝阳区", "崇文区"],
    "济宁": ["济宁市", "市中区", "任城区", "嘉祥县"],
}
COUNTY_BLOCKS_IN_FULL = {
    "张掖": ["张掖市", "甘州区", "肃南", "山丹", "民乐县", "临泽县", "高台县", "山丹县"],
}

# The four city tables: the publish table's province -> city relation without
# 康保, plus two prefectures of 新疆, with the leagues written without "盟"
# (兴安盟 keeps it).
CITY_TABLE_EXTRA = [("新疆", "塔城"), ("新疆", "阿勒泰")]
CITY_TABLE_RENAMES = {
    "阿拉善盟": "阿拉善",
    "巴彦淖尔盟": "巴彦淖尔",
    "乌兰察布盟": "乌兰察布",
    "锡林郭勒盟": "锡林郭勒",
}
# The short-province forms keep the order the cities were first stored in,
# which differs from the capital-first order for 山东.
STORED_ORDER_LEADS = {
    "山东省": ["济宁", "枣庄", "菏泽", "泰安", "莱芜", "临沂", "济南", "青岛"],
}

# Area codes: the order of the province blocks (by region) and the rows that
# do not come from the prefix file.
AREA_CODE_HEAD = [("北京市", "010"), ("上海市", "021"), ("天津市", "022")]
AREA_CODE_REGION_ORDER = [
    "内蒙古", "山西省", "河北省",
    "辽宁省", "吉林省", "黑龙江",
    "山东省", "江苏省", "安徽省", "浙江省", "福建省", "江西省",
    "河南省", "湖北省", "湖南省", "广东省", "广西", "海南省",
    "四川省", "贵州省", "云南省", "西藏",
    "陕西省", "甘肃省", "青海省", "宁夏", "新疆",
]
# County-level cities carried although they share their prefecture's code.
AREA_CODE_EXTRA_CITIES = ["二连浩特市", "冷水江市"]
# Place names written in their older form.
AREA_CODE_RENAMES = {"吕梁市": "吕梁地区"}
AREA_CODE_CHONGQING = [
    ("重庆市", "023"), ("重庆市辖县", "023"), ("重庆市辖区", "023"), ("重庆市辖市", "023"),
]
AREA_CODE_TAIL = [
    ("台湾省", "00886"),
    ("基隆", "008862"),
    ("台南", "0088689"),
    ("台北", "008862"),
    ("台中", "008864"),
    ("高雄", "008867"),
    ("香港特别行政区", "000852"),
    ("澳门特别行政区", "000853"),
]
