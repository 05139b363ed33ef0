program RoutinesRecursion;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
function Fact(n: Integer): Int64;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function Gcd(a, b: Integer): Integer;
begin
  if b = 0 then Result := a else Result := Gcd(b, a mod b);
end;

function Ackermann(m, n: Integer): Integer;
begin
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ackermann(m - 1, 1)
  else Result := Ackermann(m - 1, Ackermann(m, n - 1));
end;

function Depth(n: Integer): Integer;
begin
  if n >= 10 then Result := n else Result := Depth(n + 1);
end;

function Hanoi(n: Integer): String;
begin
  if n = 0 then Result := '' else Result := Hanoi(n - 1) + IntToStr(n) + Hanoi(n - 1);
end;
begin
  WriteLn(IntToStr(Fact(10)) + ' ' + IntToStr(Fib(20)) + ' ' + IntToStr(Gcd(1071, 462)));
  WriteLn(IntToStr(Ackermann(2, 3)) + ' ' + IntToStr(Depth(0)));
  WriteLn(Hanoi(4));
end.
