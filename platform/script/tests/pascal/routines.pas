program Routines;
{$mode delphi}
uses SysUtils;

var
  g: Integer;
  a, b: Integer;
  s: String;
  arr: array[1..5] of Integer;
  dyn: array of String;
  i: Integer;

procedure Swap(var x, y: Integer);
var
  t: Integer;
begin
  t := x;
  x := y;
  y := t;
end;

procedure AddTo(var s: String; const part: String);
begin
  s := s + part;
end;

function Fact(n: Integer): Int64;
begin
  if n <= 1 then
    Result := 1
  else
    Result := n * Fact(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then
  begin
    Fib := n;
    Exit;
  end;
  Fib := Fib(n - 1) + Fib(n - 2);
end;

function Outer(n: Integer): Integer;
var
  total: Integer;

  procedure Add(k: Integer);
  begin
    total := total + k * n;
  end;

begin
  total := 0;
  Add(1);
  Add(2);
  Result := total;
end;

function Sum(const values: array of Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := Low(values) to High(values) do
    Result := Result + values[i];
end;

procedure Bump;
begin
  Inc(g);
end;

function Greet(const name: String; const greeting: String = 'Hello'): String;
begin
  Result := greeting + ', ' + name;
end;

procedure Twice(var x: Integer);
begin
  x := x * 2;
end;

begin
  a := 1;
  b := 2;
  Swap(a, b);
  WriteLn(IntToStr(a) + ' ' + IntToStr(b));
  s := 'a';
  AddTo(s, 'b');
  AddTo(s, 'c');
  WriteLn(s);
  WriteLn(IntToStr(Fact(20)));
  WriteLn(IntToStr(Fib(20)));
  WriteLn(IntToStr(Outer(10)));
  WriteLn(IntToStr(Sum([1, 2, 3, 4])));
  for i := 1 to 5 do
    arr[i] := i * i;
  WriteLn(IntToStr(Sum(arr)));
  Twice(arr[3]);
  WriteLn(IntToStr(arr[3]));
  g := 0;
  Bump;
  Bump;
  WriteLn(IntToStr(g));
  WriteLn(Greet('Pat') + ' / ' + Greet('Pat', 'Hi'));
  SetLength(dyn, 3);
  dyn[0] := 'x';
  dyn[2] := 'z';
  WriteLn(IntToStr(Length(dyn)) + ' ' + dyn[0] + dyn[1] + dyn[2] + ' ' + IntToStr(High(dyn)));
  SetLength(dyn, 1);
  WriteLn(IntToStr(Length(dyn)) + dyn[0]);
  WriteLn(IntToStr(Low(arr)) + ' ' + IntToStr(High(arr)) + ' ' + IntToStr(Length(arr)));
end.
