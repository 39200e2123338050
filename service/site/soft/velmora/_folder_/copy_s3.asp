@list ,
@ The main field list of the export: one field name for each of the 46
@ value positions, in position order. A position whose value the export
@ makes itself (or leaves empty) gets a name of the form "nofieldN", which
@ the gateway does not answer, so that the position stays in its place.
@ 0 宝贝名称: the export puts the title it already holds here; asking for the
@ title again would only let a TAB inside it move every later position
nofield0
@ 1 宝贝类目: category id
cid
@ 2 店铺类目: shop category ids
seller_cids
@ 3 新旧程度: condition (new, unused, second)
stuff_status
@ 4 省, 5 城市: state and city come from the location read
nofield4
nofield5
@ 6 出售方式: sale type (fixed, auction)
type
@ 7 宝贝价格: price
price
@ 8 加价幅度: auction increment
increment
@ 9 宝贝数量: quantity
num
@ 10 有效期: validity
valid_thru
@ 11 运费承担: freight payer (buyer, seller)
freight_payer
@ 12 平邮, 13 EMS, 14 快递: post, EMS and express fees
post_fee
ems_fee
express_fee
@ 15 付款方式, 16 支付宝: left empty
nofield15
nofield16
@ 17 发票, 18 保修: has invoice, has warranty
has_invoice
has_warranty
@ 19 闪电发货: lightning consignment
is_lightning_consignment
@ 20 自动重发 to 24 心情故事: fixed or empty
nofield20
nofield21
nofield22
nofield23
nofield24
@ 25 宝贝描述: the description comes from its own read
nofield25
@ 26 宝贝图片: empty
nofield26
@ 27 宝贝属性: properties
props
@ 28 团购价, 29 最小团购件数: empty
nofield28
nofield29
@ 30 邮费模版ID: postage template id
postage_id
@ 31 会员打折: has discount
has_discount
@ 32 修改时间 to 34 图片状态: empty
nofield32
nofield33
nofield34
@ 35 返点比例: rebate ratio
auction_point
@ 36 新图片: the picture column comes from the picture reads
nofield36
@ 37 视频: not served by the gateway
nofield37
@ 38 销售属性组合: the units come from their own read
nofield38
@ 39 用户输入ID串, 40 用户输入名-值对: input property ids and values
input_pids
input_str
@ 41 商家编码: outer id
outer_id
@ 42 销售属性别名: property aliases
property_alias
@ 43 代充类型: top-up type
auto_fill
@ 44 宝贝编号: the listing tool's own number, empty
nofield44
@ 45 数字ID: the item number
num_iid
