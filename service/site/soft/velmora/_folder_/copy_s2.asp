@list
@ The picture-tag marker: the text that opens a picture reference in an
@ item's description HTML. The settings page's slots 29 to 31 say how the
@ address is found inside the tag.
<img
