"""The small apple drawn before the "Sign in with Apple" label of the connect screen.

A plain black apple of our own drawing (a round body, a stem and one leaf) on a transparent
ground; the button is white, so the apple is black.
"""
from svglib import wrap

S = 256
BLACK = "#000000"

BODY = ("M128,84 C108,64 62,62 46,104 C32,146 56,204 86,222 C100,230 114,226 128,218 "
        "C142,226 156,230 170,222 C200,204 224,146 210,104 C194,62 148,64 128,84 Z")
STEM = "M127,86 C124,66 128,50 136,38"
LEAF = "M134,62 C140,34 166,20 192,22 C188,48 164,64 134,62 Z"


def apple_logo():
    body = (f'<path d="{BODY}" fill="{BLACK}"/>'
            f'<path d="{STEM}" fill="none" stroke="{BLACK}" stroke-width="10" stroke-linecap="round"/>'
            f'<path d="{LEAF}" fill="{BLACK}"/>')
    return ("images/applelogo.png", wrap(S, S, "", body), S, S)


def pictures():
    return [apple_logo()]
