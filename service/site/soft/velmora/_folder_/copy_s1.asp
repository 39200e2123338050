@list ,
@ The stock-keeping-unit field list of the export's unit read. The gateway
@ answers each unit's children in name order, so price comes before
@ properties and quantity, which is what the unit reader relies on.
sku.price
sku.properties
sku.quantity
