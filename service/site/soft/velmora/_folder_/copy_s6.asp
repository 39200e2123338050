@list |
@ The picture-space markers: texts that mark picture addresses in the
@ marketplace's own picture space, joined by "|"; an address holding any
@ of them counts. The first is the old picture space's path; the others
@ are today's picture hosts.
/imgextra/
img.alicdn.com/
gd1.alicdn.com/
gd2.alicdn.com/
gd3.alicdn.com/
gd4.alicdn.com/
gw.alicdn.com/
