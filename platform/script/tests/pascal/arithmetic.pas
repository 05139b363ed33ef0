program Arithmetic;
{$mode delphi}
uses SysUtils;

var
  a, b, c: Integer;
  big: Int64;
  w: Word;
  by: Byte;
  sh: ShortInt;
  card: Cardinal;
  d, e: Double;

begin
  a := 100000;
  b := 100000;
  big := a * b;
  WriteLn(IntToStr(big));
  WriteLn(IntToStr(a * b));
  c := a * b;
  WriteLn(IntToStr(c));
  a := MaxInt;
  a := a + 1;
  WriteLn(IntToStr(a));
  WriteLn(IntToStr(-a));
  by := 255;
  by := by + 1;
  WriteLn(IntToStr(by));
  w := 0;
  w := w - 1;
  WriteLn(IntToStr(w));
  sh := 127;
  sh := sh + 1;
  WriteLn(IntToStr(sh));
  card := 0;
  card := card - 1;
  WriteLn(IntToStr(card));
  WriteLn(IntToStr(7 div 2) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(7 div -2));
  WriteLn(IntToStr(7 mod 3) + ' ' + IntToStr(-7 mod 3) + ' ' + IntToStr(7 mod -3));
  WriteLn(IntToStr(5 shl 30) + ' ' + IntToStr(1024 shr 3) + ' ' + IntToStr(5 and 3) + ' ' + IntToStr(5 or 3) + ' ' + IntToStr(5 xor 3));
  WriteLn(IntToStr(not 0) + ' ' + IntToStr(-(-5)) + ' ' + IntToStr(Abs(-12)) + ' ' + IntToStr(Sqr(9)));
  big := 9223372036854775807;
  big := big + 1;
  WriteLn(IntToStr(big));
  WriteLn(IntToStr(High(Integer)) + ' ' + IntToStr(Low(Integer)) + ' ' + IntToStr(High(Byte)) + ' ' + IntToStr(Low(ShortInt)));
  WriteLn(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)) + ' ' + IntToStr(Round(2.6)));
  WriteLn(IntToStr(Trunc(-2.7)) + ' ' + IntToStr(Trunc(2.7)));
  d := 1 / 3;
  WriteLn(FloatToStr(d));
  e := 10 / 4;
  WriteLn(FloatToStr(e) + ' ' + FloatToStr(0.1 + 0.2) + ' ' + FloatToStr(Frac(2.75)) + ' ' + FloatToStr(Int(-2.75)));
  WriteLn(FloatToStr(Sqrt(2)) + ' ' + FloatToStr(Exp(1)) + ' ' + FloatToStr(Ln(10)));
  WriteLn(FloatToStr(1e20) + ' ' + FloatToStr(1.5e-7) + ' ' + FloatToStr(123456789012345678.0) + ' ' + FloatToStr(0.00001));
  WriteLn(FloatToStr(100) + ' ' + FloatToStr(-0.5) + ' ' + FloatToStr(2 / 3));
  WriteLn(BoolToStr(Odd(3), True) + ' ' + BoolToStr(Odd(4), True));
  WriteLn(IntToStr(Ord('A')) + ' ' + Chr(66) + ' ' + IntToStr(Succ(5)) + ' ' + IntToStr(Pred(5)));
end.
